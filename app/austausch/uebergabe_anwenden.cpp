// Applying a staged handover package at start. The take-over is a list of moves: the previous
// items into the safety folder, then the package's items into the data folder. Before the first
// move its plan goes into a record file, and every move is noted there once it is done, so a
// take-over that ends at any point (a killed process, a power cut) is finished by the next start
// or, when it cannot be finished, undone. Each move is one rename, so for the one move that may
// have happened without its note the file system tells whether it did.

#include "uebergabe.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "benachrichtigungen.h"
#include "dateischreiber.h"
#include "db.h"
#include "fehler.h"
#include "jsontext.h"
#include "sprache.h"
#include "texte.h"
#include "uebergabe_gemeinsam.h"
#include "verbindung.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using namespace uebergabe::gemeinsam;
using sprache::t;

namespace uebergabe {

namespace {

using Ausgang = Uebernahmeinfo::Ausgang;

// The notes of the record, each with the item's name after the colon.
const QString GESICHERT = u"gesichert:"_s;    // the previous item lies in the safety folder
const QString KOPIERT = u"kopiert:"_s;        // ... as a complete copy; the original may still be there
const QString EINGEZOGEN = u"eingezogen:"_s;  // the package's item lies in the data folder
const QString ENTFERNT = u"entfernt:"_s;      // undoing: the package's item is out again
const QString ZURUECK = u"zurueck:"_s;        // undoing: the previous item is back
const QString ALLE_GESICHERT = u"alle_gesichert"_s;
const QString GEOEFFNET = u"geoeffnet"_s;     // the package's store opened
const QString RUECKNAHME = u"ruecknahme"_s;   // undoing has begun

struct Ablauf {
  QString sicherung;                                  // folder name under "sicherungen"
  QStringList beiseite;                               // names moved aside, in order
  std::vector<std::pair<QString, QString>> einzug;    // name → path inside the pending folder
  QStringList profile;
  QStringList schritte;                               // the notes so far
  bool unterbrochen = false;                          // read back at start, not made now
  QString grund;                                      // why the package's store did not open

  bool erledigt(const QString& schritt) const { return schritte.contains(schritt); }
};

QDir datenordner() { return QDir(db::data_dir()); }
QDir offen() { return QDir(datenordner().filePath(PENDING)); }
QString ablaufpfad() { return datenordner().filePath(ABLAUF); }
QDir sicherungsordner(const Ablauf& a) { return QDir(datenordner().filePath(u"sicherungen/"_s + a.sicherung)); }

// The names a record may hold: the ones this module writes, nothing that leads elsewhere.
bool erlaubter_name(const QString& name) {
  if (name == DB_NAME || name == BELEGE || name == QString::fromLatin1(benachrichtigungen::PASSWORTDATEI)) return true;
  for (const QString& endung : BEGLEITER())
    if (name == DB_NAME + endung) return true;
  return Datenbank::sicherer_profilordner(name) == name;
}

QString einzugsquelle(const QString& name, bool profil) {
  return profil ? PROFILE + u'/' + name : name;
}

void schreiben(const Ablauf& a) {
  Json plan = Json::object();
  plan["sicherung"] = texte::nach_utf8(a.sicherung);
  plan["beiseite"] = Json::array();
  for (const QString& name : a.beiseite) plan["beiseite"].push_back(texte::nach_utf8(name));
  plan["einzug"] = Json::array();
  for (const auto& [name, quelle] : a.einzug) plan["einzug"].push_back(texte::nach_utf8(name));
  plan["profile"] = Json::array();
  for (const QString& name : a.profile) plan["profile"].push_back(texte::nach_utf8(name));
  plan["schritte"] = Json::array();
  for (const QString& schritt : a.schritte) plan["schritte"].push_back(texte::nach_utf8(schritt));
  const dateischreiber::Ergebnis ergebnis = dateischreiber::schreiben(ablaufpfad(), jsontext::kompakt_utf8(plan));
  // Without its record a take-over could not be finished after an interruption: none begins,
  // and none goes on.
  if (!ergebnis) throw Meldungsfehler(ergebnis.voll ? t(ergebnis.grund) : ergebnis.grund);
}

void notieren(Ablauf& a, const QString& schritt) {
  a.schritte << schritt;
  schreiben(a);
  beobachten(schritt);
}

std::optional<QStringList> namen_aus(const Json& plan, const char* schluessel) {
  const auto it = plan.find(schluessel);
  if (it == plan.end() || !it->is_array()) return std::nullopt;
  QStringList namen;
  for (const Json& eintrag : *it) {
    if (!eintrag.is_string()) return std::nullopt;
    namen << texte::aus_utf8(eintrag.get<std::string>());
  }
  return namen;
}

// The record of an interrupted take-over; nothing when it cannot be read or names anything this
// module would not have written.
std::optional<Ablauf> lesen() {
  QFile datei(ablaufpfad());
  if (!datei.open(QIODevice::ReadOnly) || datei.size() > 1024 * 1024) return std::nullopt;
  const std::optional<Json> plan = jsontext::lesen(datei.readAll());
  if (!plan || !plan->is_object()) return std::nullopt;
  static const QRegularExpression ordnername(u"\\Avor-uebernahme-[0-9_-]{19}(?:-[0-9]{1,2})?\\z"_s);
  Ablauf a;
  const auto sicherung = plan->find("sicherung");
  if (sicherung == plan->end() || !sicherung->is_string()) return std::nullopt;
  a.sicherung = texte::aus_utf8(sicherung->get<std::string>());
  const auto beiseite = namen_aus(*plan, "beiseite");
  const auto einzug = namen_aus(*plan, "einzug");
  const auto profile = namen_aus(*plan, "profile");
  const auto schritte = namen_aus(*plan, "schritte");
  if (!ordnername.match(a.sicherung).hasMatch() || !beiseite || !einzug || !profile || !schritte) return std::nullopt;
  for (const QString& name : *beiseite + *einzug)
    if (!erlaubter_name(name)) return std::nullopt;
  for (const QString& name : *profile)
    if (!einzug->contains(name)) return std::nullopt;
  a.beiseite = *beiseite;
  a.profile = *profile;
  for (const QString& name : *einzug) a.einzug.emplace_back(name, einzugsquelle(name, a.profile.contains(name)));
  a.schritte = *schritte;
  a.unterbrochen = true;
  return a;
}

// A new folder "vor-uebernahme-…" under "sicherungen"; empty when none can be made.
QString sicherungsordner_anlegen() {
  const QString basis = u"vor-uebernahme-"_s + zeit::jetzt().toString(u"yyyy-MM-dd_HH-mm-ss"_s);
  const QDir sicherungen(datenordner().filePath(u"sicherungen"_s));
  QString name = basis;
  for (int nummer = 2; vorhanden(sicherungen.filePath(name)) && nummer < 100; ++nummer)
    name = basis + u'-' + QString::number(nummer);
  if (vorhanden(sicherungen.filePath(name)) || !QDir().mkpath(sicherungen.filePath(name))) return {};
  return name;
}

// The plan of a complete staging: what moves in (the database, the staged profile folders with
// permitted names, the evidence) and what goes aside (those names, the database's companion
// files and the protected mail password, which belongs to the previous settings).
Ablauf planen() {
  Ablauf a;
  a.einzug.emplace_back(DB_NAME, DB_NAME);
  const QDir profilquelle(offen().filePath(PROFILE));
  for (const QFileInfo& info : profilquelle.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    const QString name = info.fileName();
    if (info.isSymLink() || Datenbank::sicherer_profilordner(name) != name) continue;
    a.einzug.emplace_back(name, einzugsquelle(name, true));
    a.profile << name;
  }
  const QFileInfo belege(offen().filePath(BELEGE));
  if (belege.isDir() && !belege.isSymLink()) a.einzug.emplace_back(BELEGE, BELEGE);
  for (const auto& [name, quelle] : a.einzug) a.beiseite << name;
  for (const QString& endung : BEGLEITER()) a.beiseite << DB_NAME + endung;
  a.beiseite << QString::fromLatin1(benachrichtigungen::PASSWORTDATEI);
  return a;
}

// ---- undoing -------------------------------------------------------------------------------

// The package's items go back into the pending folder (or away), then every secured item back
// into place. True when the previous state is complete again.
bool zuruecknehmen(Ablauf& a) {
  if (!a.erledigt(RUECKNAHME)) notieren(a, RUECKNAHME);
  const QDir daten = datenordner();
  const QDir sicher = sicherungsordner(a);
  bool alles = true;
  for (auto it = a.einzug.rbegin(); it != a.einzug.rend(); ++it) {
    const auto& [name, quelle] = *it;
    if (!a.erledigt(EINGEZOGEN + name) || a.erledigt(ENTFERNT + name)) continue;
    const QString ziel = offen().filePath(quelle);
    if (vorhanden(daten.filePath(name))) {
      QDir().mkpath(QFileInfo(ziel).path());
      if (vorhanden(ziel) || !verschieben(daten.filePath(name), ziel)) loeschen(daten.filePath(name));
    }
    if (vorhanden(daten.filePath(name))) {
      alles = false;
      continue;
    }
    notieren(a, ENTFERNT + name);
  }
  // Once everything was secured, whatever stands under these names is not the previous state
  // (a journal of the package's store, say): it would be applied to the restored file.
  if (a.erledigt(ALLE_GESICHERT))
    for (const QString& name : a.beiseite)
      if (!a.erledigt(GESICHERT + name) && !a.erledigt(KOPIERT + name)) loeschen(daten.filePath(name));
  for (const QString& name : a.beiseite) {
    if ((!a.erledigt(GESICHERT + name) && !a.erledigt(KOPIERT + name)) || a.erledigt(ZURUECK + name)) continue;
    const QString ziel = daten.filePath(name), quelle = sicher.filePath(name);
    if (vorhanden(ziel) && !loeschen(ziel)) {
      alles = false;
      continue;
    }
    if (!verschieben(quelle, ziel) && !kopieren(quelle, ziel)) {
      alles = false;
      continue;
    }
    notieren(a, ZURUECK + name);
  }
  return alles;
}

void abschliessen(const Ablauf& a, Uebernahmeinfo info) {
  loeschen(offen().path());
  QFile::remove(ablaufpfad());
  info.unterbrochen = a.unterbrochen;
  merken(std::move(info));
}

std::pair<bool, QString> aufgeben(Ablauf& a, bool sichern_gescheitert) {
  const bool zurueck = zuruecknehmen(a);
  const QString sicherung = sicherungsordner(a).path();
  // Nothing of the previous state is left there when it is all back: the folder goes.
  if (zurueck) sicherungsordner(a).removeRecursively();
  const Ausgang ausgang = !zurueck ? Ausgang::nicht_zurueck
                          : sichern_gescheitert && !a.unterbrochen ? Ausgang::nicht_gesichert
                                                                   : Ausgang::zurueckgeholt;
  abschliessen(a, Uebernahmeinfo{ausgang, zurueck ? QString() : sicherung, {}, false, a.grund});
  return {false, zurueck ? QString() : sicherung};
}

// ---- the moves -------------------------------------------------------------------------------

// Secures one previous item; false when it is still in place afterwards.
bool sichern(Ablauf& a, const QString& name) {
  const QDir daten = datenordner();
  const QString pfad = daten.filePath(name), ziel = sicherungsordner(a).filePath(name);
  if (a.erledigt(KOPIERT + name)) {
    // The copy is complete; only the original's removal may be missing.
    if (!loeschen(pfad)) return false;
    notieren(a, GESICHERT + name);
    return true;
  }
  if (vorhanden(ziel)) {
    if (!vorhanden(pfad)) {  // moved, but the note did not make it
      notieren(a, GESICHERT + name);
      return true;
    }
    // Both there: a copy cut short. Kept aside rather than deleted, since nothing of the
    // previous state is ever destroyed on an inference.
    QString abseits = ziel + u".unvollstaendig"_s;
    for (int n = 2; vorhanden(abseits); ++n) abseits = ziel + u".unvollstaendig-"_s + QString::number(n);
    if (!verschieben(ziel, abseits)) return false;
  }
  if (!vorhanden(pfad)) return true;  // nothing to secure
  if (gestoert(true, name)) return false;
  if (!verschieben(pfad, ziel)) {
    if (!kopieren(pfad, ziel)) {
      loeschen(ziel);
      return false;
    }
    notieren(a, KOPIERT + name);
    if (!loeschen(pfad)) return false;
  }
  notieren(a, GESICHERT + name);
  return true;
}

bool einziehen(Ablauf& a, const QString& name, const QString& quelle) {
  const QString pfad = datenordner().filePath(name), von = offen().filePath(quelle);
  if (!vorhanden(von)) {
    if (!vorhanden(pfad)) return false;  // the package's item is gone
    notieren(a, EINGEZOGEN + name);      // moved, but the note did not make it
    return true;
  }
  if (vorhanden(pfad) || gestoert(false, name) || !verschieben(von, pfad)) return false;
  notieren(a, EINGEZOGEN + name);
  return true;
}

// The opening the window will run, now, while the previous state can still come back.
std::optional<QString> oeffnungsfehler() {
  try {
    Datenbank probe(datenordner().filePath(DB_NAME));
  } catch (const DbFehler& fehler) {
    return fehler.meldung();
  } catch (const std::exception& fehler) {
    return QString::fromLocal8Bit(fehler.what());
  }
  return std::nullopt;
}

std::pair<bool, QString> ausfuehren(Ablauf& a) {
  for (const QString& name : a.beiseite) {
    if (a.erledigt(ALLE_GESICHERT)) break;
    if (!a.erledigt(GESICHERT + name) && !sichern(a, name)) return aufgeben(a, true);
  }
  if (!a.erledigt(ALLE_GESICHERT)) notieren(a, ALLE_GESICHERT);
  for (const auto& [name, quelle] : a.einzug)
    if (!a.erledigt(EINGEZOGEN + name) && !einziehen(a, name, quelle)) return aufgeben(a, false);
  if (!a.erledigt(GEOEFFNET)) {
    if (const std::optional<QString> fehler = oeffnungsfehler()) {
      a.grund = *fehler;
      return aufgeben(a, false);
    }
    notieren(a, GEOEFFNET);
  }
  const QString sicherung = sicherungsordner(a).path();
  abschliessen(a, Uebernahmeinfo{Ausgang::eingespielt, sicherung, a.profile, false, {}});
  return {true, sicherung};
}

}  // namespace

bool uebernahme_unfertig() { return vorhanden(ablaufpfad()); }

std::pair<bool, QString> uebernahme_anwenden() {
  if (vorhanden(ablaufpfad())) {
    std::optional<Ablauf> a = lesen();
    // Not a record this module wrote: nothing is moved on its word, and the store stays shut,
    // since the data folder may be half moved.
    if (!a)
      throw Meldungsfehler(t(u"Die Aufzeichnung der Übernahme ({pfad}) ist unlesbar."_s)
                               .replace(u"{pfad}"_s, QDir::toNativeSeparators(ablaufpfad())));
    if (a->erledigt(RUECKNAHME)) return aufgeben(*a, false);
    return ausfuehren(*a);
  }
  if (!QFileInfo(offen().filePath(MARKE)).isFile() || !QFileInfo(offen().filePath(DB_NAME)).isFile()) return {false, {}};

  Ablauf a = planen();
  a.sicherung = sicherungsordner_anlegen();
  if (a.sicherung.isEmpty()) {
    loeschen(offen().path());
    merken(Uebernahmeinfo{Ausgang::nicht_gesichert, {}, {}, false, {}});
    return {false, {}};
  }
  schreiben(a);
  return ausfuehren(a);
}

}  // namespace uebergabe

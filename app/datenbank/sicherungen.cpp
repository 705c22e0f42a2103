// Backups of the open store: names, the due check, the rotation, the check of a copy and
// the restore with its emergency copy.

#include "sicherungen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "fehler.h"
#include "texte.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace {

const QString ZEITFORM = u"yyyy-MM-dd_HH-mm-ss"_s;
// A copy in progress is written to all the time; one untouched for this long was cut short.
constexpr qint64 RESTE_ALTER_S = 3600;

QString zeit_im_namen(const QDateTime& zeitpunkt) { return zeitpunkt.toLocalTime().toString(ZEITFORM); }

QDateTime jetzt_oder(const std::optional<QDateTime>& jetzt) { return jetzt ? jetzt->toLocalTime() : zeit::jetzt(); }

// The limit of automatic copies: a whole number clamped to the setting's range; anything else
// gives its default.
int grenze_aus(const Wert& angabe) {
  std::optional<qint64> zahl;
  switch (angabe.art()) {
    case Wert::Art::ganz:
    case Wert::Art::zahl:
      zahl = angabe.ganz();  // a fraction is cut toward zero
      break;
    case Wert::Art::text: {
      bool gelesen = false;
      const qint64 wert = texte::trimmen(angabe.text()).toLongLong(&gelesen, 10);
      if (gelesen) zahl = wert;
      break;
    }
    default:
      break;
  }
  const einstellungstabelle::Ganzzahl& e = einstellungstabelle::sicherung_max;
  if (!zahl) return e.standard;
  return static_cast<int>(std::clamp<qint64>(*zahl, e.minimum, e.maximum));
}

// Files of the folder whose names match, newest first by modification time.
QFileInfoList dateien(const QString& ordner, const QString& muster) {
  QFileInfoList liste = QDir(ordner).entryInfoList({muster}, QDir::Files | QDir::Hidden | QDir::CaseSensitive,
                                                   QDir::NoSort);
  std::sort(liste.begin(), liste.end(), [](const QFileInfo& a, const QFileInfo& b) {
    const QDateTime za = a.lastModified(), zb = b.lastModified();
    if (za != zb) return za > zb;
    return a.fileName() > b.fileName();  // names carry the time: the later name first
  });
  return liste;
}

void entfernen(const QString& pfad) {
  QFile::remove(pfad);
  QFile::remove(pfad + u"-journal"_s);
}

// A name of the folder that holds no file yet: an emergency copy never replaces an earlier
// one, which may be the only copy of the state before a former restore.
QString freier_name(const QString& ordner, const QString& stamm) {
  const QDir verzeichnis(ordner);
  QString pfad = verzeichnis.filePath(stamm + u".db"_s);
  for (int n = 2; QFileInfo::exists(pfad) || QFileInfo(pfad).isSymLink(); ++n)
    pfad = verzeichnis.filePath(stamm + u'-' + QString::number(n) + u".db"_s);
  return pfad;
}

}  // namespace

namespace sicherungen {

QString ordner(Datenbank& db, const std::optional<QString>& eingetragen) {
  const QString angabe = texte::trimmen(eingetragen ? *eingetragen : db.einstellung(einstellungstabelle::sicherung_ordner));
  if (!angabe.isEmpty()) return angabe;
  return QDir(db::data_dir()).filePath(u"sicherungen/automatisch"_s);
}

std::optional<QDateTime> _zeit(Datenbank& db) {
  const QString text = db.einstellung(einstellungstabelle::sicherung_letzte);
  if (text.isEmpty()) return std::nullopt;
  return zeit::lesen(text);
}

bool faellig(Datenbank& db, const std::optional<QDateTime>& jetzt) {
  if (!db.einstellung(einstellungstabelle::sicherung_aktiv)) return false;
  const std::optional<QDateTime> letzte = _zeit(db);
  if (!letzte) return true;
  const int tage = db.einstellung(einstellungstabelle::sicherung_intervall) == u"woechentlich"_s ? 7 : 1;
  return jetzt_oder(jetzt) >= letzte->addDays(tage);
}

QString _sqlite_sichern(Datenbank& db, const QString& ziel) {
  const QString ordner_pfad = QFileInfo(ziel).absolutePath();
  std::error_code fehler;
  std::filesystem::create_directories(QFileInfo(ordner_pfad).filesystemAbsoluteFilePath(), fehler);
  if (fehler)
    throw Meldungsfehler(u"Der Sicherungsordner „%1“ lässt sich nicht anlegen: %2"_s.arg(
        QDir::toNativeSeparators(ordner_pfad), QString::fromLocal8Bit(fehler.message())));

  const QString vorlauf = ziel + u".tmp"_s;
  entfernen(vorlauf);
  try {
    db.con.sichern_nach(vorlauf);
    std::filesystem::rename(QFileInfo(vorlauf).filesystemAbsoluteFilePath(),
                            QFileInfo(ziel).filesystemAbsoluteFilePath(), fehler);
    if (fehler)
      throw Meldungsfehler(u"Die Sicherung lässt sich nicht unter „%1“ ablegen: %2"_s.arg(
          QDir::toNativeSeparators(ziel), QString::fromLocal8Bit(fehler.message())));
  } catch (...) {
    entfernen(vorlauf);
    throw;
  }
  return ziel;
}

QString erstellen(Datenbank& db, const std::optional<QDateTime>& jetzt, bool automatisch,
                  const std::optional<QString>& zielordner, const std::optional<Wert>& maximum) {
  const QDateTime zeitpunkt = jetzt_oder(jetzt);
  const QString ordner_pfad = ordner(db, zielordner);
  const QString name = (automatisch ? u"lumeranthe-auto-"_s : u"lumeranthe-manuell-"_s) + zeit_im_namen(zeitpunkt) +
                       u".db"_s;
  const QString pfad = _sqlite_sichern(db, QDir(ordner_pfad).filePath(name));
  if (automatisch) {
    db.einstellung_setzen(einstellungstabelle::sicherung_letzte, zeit::stempel(zeitpunkt));
    begrenzen(db, ordner_pfad, maximum);
  }
  return pfad;
}

void begrenzen(Datenbank& db, const std::optional<QString>& zielordner, const std::optional<Wert>& maximum) {
  const int grenze = grenze_aus(maximum ? *maximum : Wert(db.einstellung_text(einstellungstabelle::sicherung_max)));
  const QFileInfoList automatische = dateien(ordner(db, zielordner), u"lumeranthe-auto-*.db"_s);
  for (qsizetype i = grenze; i < automatische.size(); ++i) QFile::remove(automatische[i].filePath());
}

std::vector<Eintrag> liste(Datenbank& db) {
  std::vector<Eintrag> eintraege;
  const QString ordner_pfad = ordner(db);
  if (!QFileInfo(ordner_pfad).isDir()) return eintraege;
  for (const QFileInfo& info : dateien(ordner_pfad, u"lumeranthe-*.db"_s)) {
    if (!info.exists()) continue;  // gone or unreadable since the folder was read
    eintraege.push_back({info.absoluteFilePath(), info.size(), info.lastModified()});
  }
  return eintraege;
}

bool pruefen(const QString& pfad) {
  Verbindung datei;  // closed again in every case when it goes out of scope
  datei.oeffnen_nur_lesen(pfad);
  const db::Schemabefund befund = db::schema_pruefen(datei);
  if (!befund.fehlende_tabellen.isEmpty())
    throw Meldungsfehler(u"Die Datei ist keine vollständige Lumeranthe-Sicherung."_s);
  // A trigger of the file would run on the store's own writes once the file is the store.
  // (Missing columns are left to the restore, which undoes itself when the upgrade fails.)
  if (befund.trigger_oder_sichten || befund.fremder_aufbau)
    throw Meldungsfehler(u"Die Datei enthält Bestandteile, die Lumeranthe nicht anlegt (Trigger, Sichten oder "
                         u"fremde Tabellenregeln), und wird nicht eingespielt."_s);
  if (texte::trimmen(datei.integritaet()).compare(u"ok"_s, Qt::CaseInsensitive) != 0)
    throw Meldungsfehler(u"Die Sicherungsdatei ist beschädigt."_s);
  datei.schliessen();
  return true;
}

int reste_entfernen(Datenbank& db, const std::optional<QDateTime>& jetzt) {
  // The names erstellen() and wiederherstellen() give, with the temporary suffix and the
  // journal the engine keeps beside a file while it writes it.
  static const QRegularExpression rest(
      u"\\Alumeranthe-(?:auto|manuell|vor-wiederherstellung)-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}"
      u"(?:-[0-9]+)?\\.db\\.tmp(?:-journal)?\\z"_s);
  const QDateTime grenze = jetzt_oder(jetzt).addSecs(-RESTE_ALTER_S);
  QStringList ordner_liste{ordner(db), ordner(db, QString())};
  ordner_liste.removeDuplicates();
  int entfernt = 0;
  for (const QString& ordner_pfad : ordner_liste) {
    for (const QFileInfo& info : QDir(ordner_pfad).entryInfoList({u"lumeranthe-*"_s}, QDir::Files | QDir::Hidden)) {
      if (info.isSymLink() || !rest.match(info.fileName()).hasMatch() || info.lastModified() >= grenze) continue;
      if (QFile::remove(info.filePath())) ++entfernt;
    }
  }
  return entfernt;
}

QString wiederherstellen(Datenbank& db, const QString& pfad, const std::optional<QDateTime>& jetzt) {
  pruefen(pfad);
  // Pending writes belong to the current state and go into its emergency copy; the online
  // backup could not copy a store in the middle of a write anyway.
  db.con.commit();
  const QString notkopie = _sqlite_sichern(
      db, freier_name(ordner(db), u"lumeranthe-vor-wiederherstellung-"_s + zeit_im_namen(jetzt_oder(jetzt))));

  // A failed copy leaves the store as it was: the engine rolls its target back.
  db.con.einspielen_von(pfad);
  try {
    db.nach_wiederherstellung();
  } catch (...) {
    // The restored content cannot be brought up to date: back to the state before.
    db.con.rollback();
    try {
      db.con.einspielen_von(notkopie);
    } catch (...) {
      // The original failure is the one to report; the emergency copy stays on disk.
    }
    throw;
  }
  return notkopie;
}

}  // namespace sicherungen

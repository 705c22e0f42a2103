// Evidence of price changes: metadata and page text as rows of table preisbeleg, the
// screenshot as a JPEG file of its own in the folder "preisbelege" of the data folder, with
// a per-source row limit and a budget for all pictures.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

#include "dateischreiber.h"
#include "db.h"
#include "fehler.h"
#include "texte.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 MIB = 1048576;

// A picture name from the store is used only in the form the store writes itself; anything
// else (a folder part, "..", another file) is never turned into a path.
bool ist_bildname(const QString& name) {
  // Anchored at both ends, so the whole name must match. \z, unlike $, does not let a trailing
  // line break through.
  static const QRegularExpression muster(u"\\Apreisbeleg-[0-9]+\\.jpg\\z"_s);
  return muster.match(name).hasMatch();
}

// The row id makes the name unique per row, and the result has the form ist_bildname() asks for;
// the two must change together.
QString bildname(qint64 id) { return u"preisbeleg-%1.jpg"_s.arg(id); }

// 0 selects the default of 10 rows; any other value is raised to at least 1, so -5 keeps one row.
int zeilen_grenze(int hoechstens) { return hoechstens == 0 ? 10 : std::max(1, hoechstens); }

// 0 selects 250 MiB and smaller budgets are raised to 10, so 4 gives 10485760 bytes. The product
// is formed in 64 bits, as an int would overflow from 2048 MiB on.
qint64 bytes_grenze(int speicher_mb) { return qint64(speicher_mb == 0 ? 250 : std::max(10, speicher_mb)) * MIB; }

// Replaces a file that is there. False when it failed; no file is left under the name then,
// since its row will not name it.
bool bild_schreiben(const QString& ordner, const QString& name, const QByteArray& bild) {
  const QString ziel = QDir(ordner).filePath(name);
  if (dateischreiber::schreiben(ziel, bild)) return true;
  QFile::remove(ziel);
  return false;
}

}  // namespace

// Creates the folder when it is missing, so callers that merely read may bring it into being too.
QString Datenbank::_preisbeleg_ordner() {
  const QString ordner = QDir(db::data_dir()).filePath(u"preisbelege"_s);
  QDir().mkpath(ordner);
  return ordner;
}

void Datenbank::_preisbeleg_datei_entfernen(const QString& name) {
  if (!ist_bildname(name)) return;
  QFile::remove(QDir(_preisbeleg_ordner()).filePath(name));
}

// The row is inserted first because the picture's name needs its id, and the row names the picture
// only after the file has been written. Both limits are then applied, and one commit covers the
// row and the clean-up.
qint64 Datenbank::preisbeleg_speichern(qint64 artikel_id, const Preisbeleg& beleg, int hoechstens, int speicher_mb) {
  // Checked before anything is written. NaN is refused like a missing number because SQLite would
  // store it as NULL.
  for (const std::optional<double>& zahl : {beleg.alter_preis, beleg.neuer_preis, beleg.aenderung_prozent})
    if (!zahl || std::isnan(*zahl))
      throw Meldungsfehler(u"Der Preisbeleg braucht alten Preis, neuen Preis und Änderung als Zahlen."_s);

  con.ausfuehren(
      u"INSERT INTO preisbeleg (artikel_id, zeitpunkt, alter_preis, neuer_preis, aenderung_prozent, waehrung, "
      "titel, url, textnachweis, bild_datei) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '')"_s,
      {artikel_id, zeit::jetzt_text(), *beleg.alter_preis, *beleg.neuer_preis, *beleg.aenderung_prozent,
       texte::anfang(beleg.waehrung, 12), texte::anfang(beleg.titel, 500), texte::anfang(beleg.url, 2000),
       texte::anfang(beleg.text, 6000)});
  const qint64 id = con.letzte_id();

  // A missing or oversized picture does not stop the evidence; the row then stands with its text
  // alone.
  if (!beleg.bild.isEmpty() && beleg.bild.size() <= BELEG_BILD_MAX) {
    const QString name = bildname(id);
    if (bild_schreiben(_preisbeleg_ordner(), name, beleg.bild))
      con.ausfuehren(u"UPDATE preisbeleg SET bild_datei = ? WHERE id = ?"_s, {name, id});
  }

  // Rows go first: the pictures deleted with them no longer count towards the budget, so the
  // second step does not remove more pictures than needed.
  _preisbelege_kuerzen(artikel_id, hoechstens);
  _preisbeleg_bildgrenze(speicher_mb);
  con.commit();
  return id;
}

void Datenbank::_preisbelege_kuerzen(qint64 artikel_id, int hoechstens) {
  // In SQLite LIMIT -1 means no upper bound, so OFFSET skips the newest rows and returns all the
  // rest. With a limit of 10 and 12 rows, the two oldest come back; the id decides between equal
  // times.
  const std::vector<Zeile> alte = con.abfragen(
      u"SELECT id, bild_datei FROM preisbeleg WHERE artikel_id = ? "
      "ORDER BY zeitpunkt DESC, id DESC LIMIT -1 OFFSET ?"_s,
      {artikel_id, zeilen_grenze(hoechstens)});
  for (const Zeile& zeile : alte) {
    // The file goes before the row, since the row holds the name needed to find it. The commit is
    // left to the caller.
    _preisbeleg_datei_entfernen(zeile.text(u"bild_datei"_s));
    con.ausfuehren(u"DELETE FROM preisbeleg WHERE id = ?"_s, {*zeile.ganz(u"id"_s)});
  }
}

void Datenbank::_preisbeleg_bildgrenze(int speicher_mb) {
  // Measures the pictures of all sources on disk, then drops the oldest until the sum fits. The
  // evidence rows stay and lose only their picture name; the caller commits.
  const qint64 grenze = bytes_grenze(speicher_mb);
  const QDir ordner(_preisbeleg_ordner());
  struct Bild {
    qint64 id;
    QString name;
    qint64 groesse;
  };
  std::vector<Bild> bilder;
  qint64 summe = 0;
  for (const Zeile& zeile :
       con.abfragen(u"SELECT id, bild_datei FROM preisbeleg WHERE bild_datei IS NOT NULL AND bild_datei <> '' "
                    "ORDER BY zeitpunkt, id"_s)) {
    const qint64 id = *zeile.ganz(u"id"_s);
    const QString name = zeile.text(u"bild_datei"_s);
    // A name of another form gives an empty path, so nothing outside the folder is looked at.
    const QFileInfo info(ist_bildname(name) ? ordner.filePath(name) : QString());
    if (!ist_bildname(name) || !info.isFile()) {
      // Nothing to measure: the file is gone, or the name is not one the store writes.
      con.ausfuehren(u"UPDATE preisbeleg SET bild_datei = '' WHERE id = ?"_s, {id});
      continue;
    }
    bilder.push_back({id, name, info.size()});
    summe += info.size();
  }
  // The list runs from oldest to newest. With a budget of 10 MiB and pictures of 4, 4 and 5, the
  // sum of 13 exceeds it; the first goes, 9 remain and the loop ends.
  for (const Bild& bild : bilder) {
    if (summe <= grenze) break;
    _preisbeleg_datei_entfernen(bild.name);
    con.ausfuehren(u"UPDATE preisbeleg SET bild_datei = '' WHERE id = ?"_s, {bild.id});
    summe -= bild.groesse;
  }
}

std::vector<Zeile> Datenbank::preisbelege(qint64 artikel_id, int limit) {
  return con.abfragen(u"SELECT * FROM preisbeleg WHERE artikel_id = ? ORDER BY zeitpunkt DESC, id DESC LIMIT ?"_s,
                      {artikel_id, limit});
}

qint64 Datenbank::preisbelege_anzahl(const std::vector<qint64>& artikel_ids) {
  // Duplicates must go before slicing: within one IN list they do no harm, but an id standing in
  // two slices would have its rows counted twice.
  QList<qint64> ids;
  for (qint64 id : artikel_ids)
    if (!ids.contains(id)) ids.push_back(id);
  // In slices, well below the engine's limit of bound parameters per statement.
  constexpr qsizetype SCHEIBE = 500;
  qint64 anzahl = 0;
  // 1200 different ids make three queries with 500, 500 and 200 placeholders. An empty list runs
  // no query and gives 0.
  for (qsizetype ab = 0; ab < ids.size(); ab += SCHEIBE) {
    const QList<qint64> teil = ids.mid(ab, SCHEIBE);
    Verbindung::Parameter parameter(teil.begin(), teil.end());
    QStringList platzhalter(teil.size(), u"?"_s);
    anzahl +=
        con.wert(u"SELECT count(*) FROM preisbeleg WHERE artikel_id IN ("_s + platzhalter.join(u',') + u')', parameter)
            .ganz()
            .value_or(0);
  }
  return anzahl;
}

QString Datenbank::preisbeleg_bildpfad(const std::optional<Zeile>& eintrag) {
  // The path is empty when there is no entry, no such column, a name of another form or no file on
  // disk, so callers need to test only for an empty text.
  if (!eintrag || !eintrag->hat(u"bild_datei"_s)) return {};
  const QString name = eintrag->text(u"bild_datei"_s);
  if (!ist_bildname(name)) return {};
  const QString pfad = QDir(_preisbeleg_ordner()).filePath(name);
  return QFileInfo(pfad).isFile() ? pfad : QString();
}

Belegplatz Datenbank::preisbelege_platz() {
  // Tidies the folder while counting: the names in the table are collected first, then files are
  // compared with them. eintraege counts all rows, bilder and bytes only the pictures that a row
  // names.
  Belegplatz platz;
  platz.eintraege = con.wert(u"SELECT count(*) FROM preisbeleg"_s).ganz().value_or(0);
  QSet<QString> genannt;
  for (const Zeile& zeile :
       con.abfragen(u"SELECT bild_datei FROM preisbeleg WHERE bild_datei IS NOT NULL AND bild_datei <> ''"_s)) {
    const QString name = zeile.text(u"bild_datei"_s);
    if (ist_bildname(name)) genannt.insert(name);
  }

  const QDir ordner(_preisbeleg_ordner());
  // Files only: a folder in there is no picture and is never removed.
  const QStringList eintraege =
      ordner.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : eintraege) {
    const QString pfad = ordner.filePath(name);
    // Temporary files are deleted whatever their name begins with, so this must not run while one
    // in this folder is still being written.
    if (name.endsWith(u".tmp"_s)) {
      QFile::remove(pfad);
      continue;
    }
    // Files with other names are neither counted nor removed.
    if (!name.startsWith(u"preisbeleg-"_s) || !name.endsWith(u".jpg"_s)) continue;
    // A picture that no row names can no longer be reached through the table, so its file is
    // removed.
    if (!genannt.contains(name)) {
      QFile::remove(pfad);
      continue;
    }
    const QFileInfo info(pfad);
    if (!info.isFile()) continue;
    ++platz.bilder;
    platz.bytes += info.size();
  }
  return platz;
}

// Without an id the evidence of all sources is deleted. The names are read before the rows go, as
// they are needed to find the files. With sofort_sichern false the caller must commit; the files
// are removed at once either way, and a rollback does not restore them.
qint64 Datenbank::preisbelege_loeschen(std::optional<qint64> artikel_id, bool sofort_sichern) {
  const std::vector<Zeile> zeilen =
      artikel_id ? con.abfragen(u"SELECT id, bild_datei FROM preisbeleg WHERE artikel_id = ?"_s, {*artikel_id})
                 : con.abfragen(u"SELECT id, bild_datei FROM preisbeleg"_s);
  for (const Zeile& zeile : zeilen) _preisbeleg_datei_entfernen(zeile.text(u"bild_datei"_s));
  if (artikel_id)
    con.ausfuehren(u"DELETE FROM preisbeleg WHERE artikel_id = ?"_s, {*artikel_id});
  else
    con.ausfuehren(u"DELETE FROM preisbeleg"_s);
  if (sofort_sichern) con.commit();
  return static_cast<qint64>(zeilen.size());
}

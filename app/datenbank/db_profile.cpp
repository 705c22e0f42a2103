// Browser profiles with their folders, the matcher's dictionary, the search templates and
// retailer data of table shop_suche, and the user's decisions on search hits.

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <nlohmann/json.hpp>

#include "db.h"
#include "jsontext.h"
#include "texte.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace {

// Keeps browser profiles, dictionary entries, shop search data and hit decisions in the store, and
// keeps the profile folders on disk in step with their rows. A folder name passes through
// sicherer_profilordner before it is joined to the data folder. Deleting a profile commits the row
// change first, then notes the folder in a setting and tries to remove it; profilordner_aufraeumen
// later works through what is still noted. Creating a profile consults rows, notes and disk, so it
// never picks a folder that one of them still claims. The public functions that write rows
// directly commit before they return.
const QString STANDARD = u"Standard"_s;
// Also the fallback for a folder name that is rejected, which is why noting and removal both
// refuse it.
const QString STANDARD_ORDNER = u"browser"_s;

// Created folders are at most "browser_" + 40 + "_" + a counter long; a stored value far
// beyond that came from elsewhere.
constexpr qsizetype ORDNER_MAX = 80;
// "browser_" (8) plus 40 plus "_" makes 49, which leaves 31 places for the counter below
// ORDNER_MAX. Raising this value must keep that room, or sicherer_profilordner would turn a newly
// made folder into the standard one.
constexpr qsizetype ORDNERWORT_MAX = 40;

#ifdef Q_OS_WIN
// Used when _profilordner_entfernen compares the resolved path with the expected one: on Windows
// the two may differ in case and still name the same folder.
constexpr Qt::CaseSensitivity PFAD_GROSS_KLEIN = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity PFAD_GROSS_KLEIN = Qt::CaseSensitive;
#endif

// The profile name as a folder word: lower case, umlauts spelled out, everything but ASCII
// letters and digits as "_", no "_" at either end, at most 40 characters.
QString ordnerwort(const QString& name) {
  // Works on whole code points, so a character outside the 16-bit range becomes one "_" and not
  // two. "Müller & Söhne" gives "mueller___soehne".
  QString wort;
  for (const char32_t zeichen : texte::klein(name).toUcs4()) {
    switch (zeichen) {
      case U'ä': wort += u"ae"_s; break;
      case U'ö': wort += u"oe"_s; break;
      case U'ü': wort += u"ue"_s; break;
      case U'ß': wort += u"ss"_s; break;
      default:
        if ((zeichen >= U'a' && zeichen <= U'z') || (zeichen >= U'0' && zeichen <= U'9'))
          wort += QChar(char16_t(zeichen));
        else
          wort += u'_';
    }
  }
  qsizetype anfang = 0, ende = wort.size();
  while (anfang < ende && wort[anfang] == u'_') ++anfang;
  while (ende > anfang && wort[ende - 1] == u'_') --ende;
  return wort.mid(anfang, ende - anfang).left(ORDNERWORT_MAX);
}

// The search columns of shop_suche with their defaults, in table order.
const std::vector<std::pair<QString, QString>>& SUCHSPALTEN() {
  // These names are spliced into SQL by suchvorlage_schreiben, so they must stay fixed text. Keys
  // in the caller's values that are not listed here are ignored.
  static const std::vector<std::pair<QString, QString>> spalten{
      {u"such_art"_s, u"url"_s},       {u"suchfeld_selektor"_s, {}}, {u"such_url"_s, {}},
      {u"treffer_selektor"_s, {}},     {u"titel_selektor"_s, {}},    {u"preis_selektor"_s, {}},
      {u"link_selektor"_s, {}},        {u"marke_selektor"_s, {}},    {u"nummer_selektor"_s, {}}};
  return spalten;
}

// Without committing, so that haendler_setzen writes a new row and its retailer data together.
void suchvorlage_schreiben(Verbindung& con, const QString& domain, const Werte& werte) {
  // The lists must grow in the same order, since values are bound by position: domain, the nine
  // search columns, then geaendert_am, eleven in all.
  QStringList spalten{u"domain"_s};
  QStringList platzhalter{u"?"_s};
  QStringList zuweisungen;
  Verbindung::Parameter parameter{domain};
  for (const auto& [spalte, standard] : SUCHSPALTEN()) {
    const auto gegeben = werte.find(spalte);
    // A missing or null value becomes the default, and on an existing row that default overwrites
    // what was stored. Passing only such_url therefore empties the selectors.
    parameter.push_back(gegeben == werte.end() || gegeben->second.ist_null() ? standard : gegeben->second.text());
    spalten << spalte;
    platzhalter << u"?"_s;
    zuweisungen << spalte + u" = excluded."_s + spalte;
  }
  spalten << u"geaendert_am"_s;
  platzhalter << u"?"_s;
  zuweisungen << u"geaendert_am = excluded.geaendert_am"_s;
  parameter.push_back(zeit::jetzt_text());
  // "excluded" is the row the insert would have written. Columns not named here, such as
  // anzeige_name, gross and im_vergleich, survive the update.
  con.ausfuehren(u"INSERT INTO shop_suche ("_s + spalten.join(u", "_s) + u") VALUES ("_s + platzhalter.join(u", "_s) +
                     u") ON CONFLICT (domain) DO UPDATE SET "_s + zuweisungen.join(u", "_s),
                 parameter);
}

// A LIKE pattern that finds `text` anywhere, its own wildcards taken literally.
QString enthalten_muster(const QString& text) {
  // "50%_a" becomes "%50\%\_a%". The query must declare the backslash with ESCAPE, and the
  // backslash itself is doubled so that it does not escape what follows it.
  QString muster = u"%"_s;
  for (const QChar zeichen : text) {
    if (zeichen == u'\\' || zeichen == u'%' || zeichen == u'_') muster += u'\\';
    muster += zeichen;
  }
  return muster + u'%';
}

// exists() follows links and is false for one whose target is gone; the second test still finds
// such a link, so its name counts as taken.
bool auf_platte(const QString& pfad) {
  const QFileInfo info(pfad);
  return info.exists() || info.isSymLink();
}

// The folders held by profile rows, in lower case (Windows folders ignore case).
QSet<QString> belegte_ordner(Verbindung& con) {
  // A stored name that is rejected counts as the standard folder, because that is the folder its
  // profile really uses.
  QSet<QString> belegt;
  for (const Zeile& zeile : con.abfragen(u"SELECT ordner FROM browserprofil"_s))
    belegt.insert(Datenbank::sicherer_profilordner(zeile.text(u"ordner"_s)).toLower());
  return belegt;
}

// The noted folders; an unreadable list counts as empty, invalid names are dropped.
QStringList vorgemerkte_ordner(Datenbank& db) {
  QStringList ordner;
  const auto liste = jsontext::lesen(db.einstellung(einstellungstabelle::profilordner_entfernen));
  if (!liste || !liste->is_array()) return ordner;
  for (const auto& eintrag : *liste) {
    if (!eintrag.is_string()) continue;
    const QString name = texte::aus_utf8(eintrag.get<std::string>());
    // A name that comes back unchanged is valid. The standard folder would pass that test too, so
    // it is excluded separately.
    if (name != STANDARD_ORDNER && Datenbank::sicherer_profilordner(name) == name && !ordner.contains(name))
      ordner << name;
  }
  return ordner;
}

void vorgemerkte_schreiben(Datenbank& db, const QStringList& ordner) {
  nlohmann::ordered_json liste = nlohmann::ordered_json::array();
  for (const QString& name : ordner) liste.push_back(texte::nach_utf8(name));
  db.einstellung_setzen(einstellungstabelle::profilordner_entfernen, jsontext::kompakt(liste));
}

}  // namespace

// ---- browser profiles -------------------------------------------------------------------

QString Datenbank::sicherer_profilordner(const QString& ordner) {
  // Accepts "browser" and "browser_shop_2", but not "browser_", "browser-1" or "../browser". \z is
  // used because "$" would also match before a trailing line break. With no separators or dots let
  // through, the result names a direct child of the folder it is joined to.
  static const QRegularExpression erlaubt(u"\\Abrowser(_[A-Za-z0-9_]+)?\\z"_s);
  if (ordner.size() > ORDNER_MAX || !erlaubt.match(ordner).hasMatch()) return STANDARD_ORDNER;
  return ordner;
}

// A rejected name yields the path of the standard folder, so code that deletes must check the name
// itself first, as _profilordner_entfernen does.
QString Datenbank::_profilordner_pfad(const QString& ordner) {
  return QDir(db::data_dir()).filePath(sicherer_profilordner(ordner));
}

std::vector<Zeile> Datenbank::profile() {
  std::vector<Zeile> zeilen = con.abfragen(
      u"SELECT p.*, (SELECT count(*) FROM artikel a WHERE a.browserprofil = p.name) AS artikel "
      "FROM browserprofil p ORDER BY CASE WHEN p.name = 'Standard' THEN 0 ELSE 1 END, p.name"_s);
  // Callers join the folder to the data folder, so only a plain folder name leaves here.
  for (Zeile& zeile : zeilen) {
    // The values are a copy; the change only counts once the rebuilt row is assigned back.
    std::vector<Wert> werte = zeile.werte();
    const QStringList spalten = zeile.spalten();
    const qsizetype stelle = spalten.indexOf(u"ordner"_s);
    if (stelle < 0) continue;
    werte[stelle] = sicherer_profilordner(werte[stelle].text());
    zeile = Zeile(spalten, std::move(werte));
  }
  return zeilen;
}

QStringList Datenbank::profilnamen() {
  QStringList namen;
  for (const Zeile& zeile : profile()) namen << zeile.text(u"name"_s);
  return namen;
}

// The map sorts by name, so the standard profile's first place from profile() is lost here.
std::map<QString, QString> Datenbank::profilordner_zuordnung() {
  std::map<QString, QString> zuordnung;
  for (const Zeile& profil : profile())
    zuordnung[profil.text(u"name"_s)] = sicherer_profilordner(profil.text(u"ordner"_s));
  return zuordnung;
}

// An unknown profile gets the standard folder, not an error.
QString Datenbank::profil_ordner(const QString& name) {
  const Wert ordner = con.wert(u"SELECT ordner FROM browserprofil WHERE name = ?"_s, {name});
  return ordner.ist_null() ? STANDARD_ORDNER : sicherer_profilordner(ordner.text());
}

std::pair<bool, QString> Datenbank::profil_anlegen(const QString& name_roh, const QString& beschreibung) {
  const QString name = texte::trimmen(name_roh);
  if (name.isEmpty()) return {false, u"Bitte einen Namen angeben."_s};
  if (con.eine(u"SELECT 1 FROM browserprofil WHERE name = ?"_s, {name}))
    return {false, u"Ein Profil namens „"_s + name + u"“ gibt es bereits."_s};

  // Different names can give the same word: "Müller" and "Mueller" both lead to "browser_mueller".
  // The folder must therefore be checked on its own, even though the profile name is new.
  const QString wort = ordnerwort(name);
  const QString grund = wort.isEmpty() ? u"browser_neu"_s : u"browser_"_s + wort;
  // A folder is taken when a profile holds it, when it waits for removal, or when anything
  // of that name lies in the data folder: a folder left on disk may still hold the logins
  // of a deleted profile, which a new profile must not inherit.
  const QSet<QString> belegt = belegte_ordner(con);
  QSet<QString> vorgemerkt;
  for (const QString& o : vorgemerkte_ordner(*this)) vorgemerkt.insert(o.toLower());
  const QDir datenordner(db::data_dir());
  // Rows and notes are compared in lower case, so two folders differing only in case are never
  // handed out, even where the file system would allow it.
  auto vergeben = [&](const QString& ordner) {
    return belegt.contains(ordner.toLower()) || vorgemerkt.contains(ordner.toLower()) ||
           auf_platte(datenordner.filePath(ordner));
  };
  QString ordner = grund;
  // Counting starts at 2: if "browser_mueller" is taken, "browser_mueller_2" is tried, then
  // "browser_mueller_3".
  for (int n = 2; vergeben(ordner); ++n) ordner = grund + u'_' + QString::number(n);

  con.ausfuehren(u"INSERT INTO browserprofil (name, ordner, beschreibung, angelegt_am) VALUES (?, ?, ?, ?)"_s,
                 {name, ordner, beschreibung, zeit::jetzt_text()});
  con.commit();
  return {true, u"Profil „"_s + name + u"“ angelegt."_s};
}

std::pair<bool, QString> Datenbank::profil_loeschen(const QString& name) {
  if (name == STANDARD) return {false, u"Das Standardprofil lässt sich nicht löschen."_s};
  // Folder and article count are read before the changes, since afterwards neither query would
  // find anything. The articles move to the standard profile before the row goes, and the commit
  // comes before any work on disk, so a failing statement leaves the folder untouched.
  const Wert ordner = con.wert(u"SELECT ordner FROM browserprofil WHERE name = ?"_s, {name});
  const qint64 anzahl = con.wert(u"SELECT count(*) FROM artikel WHERE browserprofil = ?"_s, {name}).ganz().value_or(0);
  con.ausfuehren(u"UPDATE artikel SET browserprofil = 'Standard' WHERE browserprofil = ?"_s, {name});
  con.ausfuehren(u"DELETE FROM browserprofil WHERE name = ?"_s, {name});
  con.commit();

  // The message tells the user the login is lost, so the folder goes. It stays noted until
  // the next start as well: the browser may still hold it open and write into it.
  if (!ordner.ist_null()) {
    const QString name_ordner = ordner.text();
    // Must follow the deletion of the row, because noting skips folders that a row still holds.
    // For the same reason the rows are read again below: if another profile shares the folder, it
    // stays.
    _profilordner_vormerken({name_ordner});
    if (!belegte_ordner(con).contains(name_ordner.toLower())) _profilordner_entfernen(name_ordner);
  }
  return {true, u"Profil gelöscht. "_s + QString::number(anzahl) + u" Artikel laufen jetzt über „Standard“."_s};
}

// Only the name changes; the folder keeps its old word, and with it the stored logins. So a folder
// name does not tell which profile it belongs to.
bool Datenbank::profil_umbenennen(const QString& alt, const QString& neu_roh) {
  const QString neu = texte::trimmen(neu_roh);
  if (neu.isEmpty() || neu == alt || alt == STANDARD) return false;
  if (con.eine(u"SELECT 1 FROM browserprofil WHERE name = ?"_s, {neu})) return false;
  // No changed row means that the old name does not exist; the articles are then left alone.
  if (con.ausfuehren(u"UPDATE browserprofil SET name = ? WHERE name = ?"_s, {neu, alt}) == 0) return false;
  con.ausfuehren(u"UPDATE artikel SET browserprofil = ? WHERE browserprofil = ?"_s, {neu, alt});
  con.commit();
  return true;
}

void Datenbank::profil_notiz_setzen(const QString& name, const QString& text) {
  con.ausfuehren(u"UPDATE browserprofil SET beschreibung = ? WHERE name = ?"_s, {text, name});
  con.commit();
}

qint64 Datenbank::artikel_profil_setzen(const std::vector<qint64>& artikel_ids, const QString& name) {
  if (artikel_ids.empty()) return 0;
  // One statement for any number of ids: the list travels as one JSON parameter, so the
  // engine's limit on bound parameters never applies.
  nlohmann::ordered_json ids = nlohmann::ordered_json::array();
  for (const qint64 id : artikel_ids) ids.push_back(id);
  con.ausfuehren(u"UPDATE artikel SET browserprofil = ? WHERE id IN (SELECT value FROM json_each(?))"_s,
                 {name, jsontext::kompakt(ids)});
  con.commit();
  // This is the length of the list, not the number of rows changed: the ids 7, 7 and an unknown
  // one give 3.
  return static_cast<qint64>(artikel_ids.size());
}

// A row from a query that did not select the column, or one with an empty value, counts as using
// the standard profile.
QString Datenbank::profil_von(const Zeile& quelle) {
  if (!quelle.hat(u"browserprofil"_s)) return STANDARD;
  const QString profil = quelle.text(u"browserprofil"_s);
  return profil.isEmpty() ? STANDARD : profil;
}

QString Datenbank::profil_von(const Werte& quelle) {
  const auto eintrag = quelle.find(u"browserprofil"_s);
  if (eintrag == quelle.end()) return STANDARD;
  const QString profil = eintrag->second.text();
  return profil.isEmpty() ? STANDARD : profil;
}

// True means that nothing of this name is left on disk, also when there was nothing to begin with;
// false means that it was refused or that something remains.
bool Datenbank::_profilordner_entfernen(const QString& ordner) {
  if (ordner == STANDARD_ORDNER || sicherer_profilordner(ordner) != ordner) return false;
  // The resolved path is empty when the data folder does not exist, and removal is then refused
  // below.
  const QString basis = QFileInfo(db::data_dir()).canonicalFilePath();
  const QString pfad = QDir(db::data_dir()).filePath(ordner);
  const QFileInfo info(pfad);
  if (!auf_platte(pfad)) return true;
  // Never a link (it could lead anywhere, also to the standard profile) and never a file.
  if (info.isSymLink() || !info.isDir() || basis.isEmpty()) return false;
  // The resolved path must be the direct child of the resolved data folder; otherwise the
  // recursive removal could reach files elsewhere.
  if (info.canonicalFilePath().compare(QDir(basis).filePath(ordner), PFAD_GROSS_KLEIN) != 0) return false;
  QDir(pfad).removeRecursively();
  // The disk decides, not the result of the removal, since a folder held open may be only partly
  // emptied.
  return !auf_platte(pfad);
}

// Adds to the stored list and writes it only when something new came in. Callers delete the
// profile rows first, or the folders would count as held and be skipped.
void Datenbank::_profilordner_vormerken(const QStringList& ordner) {
  QStringList liste = vorgemerkte_ordner(*this);
  const QSet<QString> belegt = belegte_ordner(con);
  bool neu = false;
  for (const QString& name : ordner) {
    // A folder that was never written has nothing to remove and nothing for the browser to hold.
    if (name == STANDARD_ORDNER || sicherer_profilordner(name) != name || belegt.contains(name.toLower()) ||
        liste.contains(name) || !auf_platte(_profilordner_pfad(name)))
      continue;
    // Added at once, so a name given twice in the same call is noted once.
    liste << name;
    neu = true;
  }
  if (neu) vorgemerkte_schreiben(*this, liste);
}

// Returns how many folders were removed in this run. An entry leaves the list when its folder was
// removed, is already gone or belongs to a profile again, and also when a link or file stands in
// its place, as that would be refused each time.
int Datenbank::profilordner_aufraeumen() {
  const QStringList liste = vorgemerkte_ordner(*this);
  if (liste.isEmpty()) return 0;
  const QSet<QString> belegt = belegte_ordner(con);
  QStringList bleiben;
  int entfernt = 0;
  for (const QString& name : liste) {
    // A profile may hold the name again (a restored store): then the folder is its own.
    if (belegt.contains(name.toLower())) continue;
    const QString pfad = QDir(db::data_dir()).filePath(name);
    if (!auf_platte(pfad)) continue;
    if (_profilordner_entfernen(name)) {
      ++entfernt;
      continue;
    }
    const QFileInfo info(pfad);
    if (info.isDir() && !info.isSymLink()) bleiben << name;  // still held; next start
  }
  // The order is kept, so a difference means that at least one entry was dropped.
  if (bleiben != liste) vorgemerkte_schreiben(*this, bleiben);
  return entfernt;
}

// ---- dictionary -------------------------------------------------------------------------

Woerterbuch Datenbank::woerterbuch(const std::optional<QString>& art) {
  // The result is keyed by the short form alone. Without `art`, a short form present in both kinds
  // keeps the one read last: "synonym" sorts after "abkuerzung" and wins.
  Woerterbuch eintraege;
  const std::vector<Zeile> zeilen =
      art ? con.abfragen(u"SELECT kurz, lang FROM abkuerzung WHERE art = ? ORDER BY kurz"_s, {*art})
          : con.abfragen(u"SELECT kurz, lang FROM abkuerzung ORDER BY art, kurz"_s);
  for (const Zeile& zeile : zeilen) eintraege[zeile.text(u"kurz"_s)] = zeile.text(u"lang"_s);
  return eintraege;
}

std::vector<Zeile> Datenbank::woerterbuch_eintraege(const QString& suchtext) {
  if (suchtext.isEmpty())
    return con.abfragen(u"SELECT kurz, art, lang, eigen FROM abkuerzung ORDER BY art, kurz"_s);
  // The pattern is lowered to match the lowered columns; both placeholders take the same pattern,
  // so a hit in either form is enough.
  const QString muster = enthalten_muster(texte::klein(suchtext));
  return con.abfragen(
      u"SELECT kurz, art, lang, eigen FROM abkuerzung "
      "WHERE lower(kurz) LIKE ? ESCAPE '\\' OR lower(lang) LIKE ? ESCAPE '\\' ORDER BY art, kurz"_s,
      {muster, muster});
}

std::pair<bool, QString> Datenbank::abkuerzung_setzen(const QString& kurz_roh, const QString& lang_roh,
                                                      const QString& art) {
  const QString kurz = texte::klein(texte::trimmen(kurz_roh));
  const QString lang = texte::klein(texte::trimmen(lang_roh));
  if (kurz.isEmpty() || lang.isEmpty()) return {false, u"Bitte beide Felder ausfüllen."_s};
  if (kurz == lang) return {false, u"Kurz- und Langform sind identisch."_s};
  // An entry with the same short form and kind is replaced and marked as own, also when it was a
  // shipped one. alles_loeschen relies on that mark to delete own entries and put the shipped ones
  // back.
  con.ausfuehren(
      u"INSERT INTO abkuerzung (kurz, art, lang, eigen) VALUES (?, ?, ?, 1) "
      "ON CONFLICT (kurz, art) DO UPDATE SET lang = excluded.lang, eigen = 1"_s,
      {kurz, art, lang});
  con.commit();
  return {true, u"„"_s + kurz + u"“ wird jetzt als „"_s + lang + u"“ gelesen."_s};
}

// Does not look at `eigen`, so shipped entries can be deleted here as well.
void Datenbank::abkuerzung_loeschen(const QString& kurz, const QString& art) {
  con.ausfuehren(u"DELETE FROM abkuerzung WHERE kurz = ? AND art = ?"_s, {kurz, art});
  con.commit();
}

std::pair<qint64, qint64> Datenbank::abkuerzungen_anzahl() {
  const std::optional<Zeile> zeile =
      con.eine(u"SELECT count(*) AS alle, COALESCE(sum(eigen = 1), 0) AS eigene FROM abkuerzung"_s);
  // An aggregate without GROUP BY yields one row even for an empty table, so the row is read
  // without a check. The sum would be NULL then, hence the COALESCE.
  return {zeile->ganz(u"alle"_s).value_or(0), zeile->ganz(u"eigene"_s).value_or(0)};
}

// ---- search templates and retailers -----------------------------------------------------

bool Datenbank::suchvorlage_speichern(const QString& domain, const Werte& werte, bool eigen) {
  if (texte::ist_leer(domain)) return false;
  suchvorlage_schreiben(con, domain, werte);
  // False leaves the mark as it is; only haendler_setzen can take it back.
  if (eigen) con.ausfuehren(u"UPDATE shop_suche SET eigen = 1 WHERE domain = ?"_s, {domain});
  con.commit();
  return true;
}

std::optional<Suchvorlage> Datenbank::suchvorlage_holen(const QString& domain) {
  return con.eine(u"SELECT * FROM shop_suche WHERE domain = ?"_s, {domain});
}

std::vector<Suchvorlage> Datenbank::suchvorlagen() {
  return con.abfragen(u"SELECT * FROM shop_suche ORDER BY domain"_s);
}

bool Datenbank::haendler_setzen(const QString& domain, const std::optional<QString>& name,
                                const std::optional<QString>& such_url, std::optional<bool> gross,
                                std::optional<bool> eigen, std::optional<bool> im_vergleich) {
  if (texte::ist_leer(domain)) return false;
  // Only a new row goes through suchvorlage_schreiben. On an existing one it would reset the
  // selectors to their defaults, so there just the address is updated, and an empty address
  // changes nothing.
  if (!con.eine(u"SELECT 1 FROM shop_suche WHERE domain = ?"_s, {domain}))
    suchvorlage_schreiben(con, domain, {{u"such_url"_s, such_url.value_or(QString())}, {u"such_art"_s, u"url"_s}});
  else if (such_url && !such_url->isEmpty())
    con.ausfuehren(u"UPDATE shop_suche SET such_url = ? WHERE domain = ?"_s, {*such_url, domain});

  // An empty name never clears a display name; a flag given as false is written as 0.
  if (name && !name->isEmpty())
    con.ausfuehren(u"UPDATE shop_suche SET anzeige_name = ? WHERE domain = ?"_s, {*name, domain});
  // An optional without a value leaves its column alone, which differs from one that holds false.
  if (gross) con.ausfuehren(u"UPDATE shop_suche SET gross = ? WHERE domain = ?"_s, {*gross, domain});
  if (eigen) con.ausfuehren(u"UPDATE shop_suche SET eigen = ? WHERE domain = ?"_s, {*eigen, domain});
  if (im_vergleich)
    con.ausfuehren(u"UPDATE shop_suche SET im_vergleich = ? WHERE domain = ?"_s, {*im_vergleich, domain});
  con.commit();
  return true;
}

std::vector<Zeile> Datenbank::haendler_liste() {
  return con.abfragen(
      u"SELECT * FROM shop_suche ORDER BY CASE WHEN eigen = 1 THEN 0 ELSE 1 END, "
      "CASE WHEN anzeige_name IS NULL OR anzeige_name = '' THEN domain ELSE anzeige_name END, domain"_s);
}

// Search template and retailer data share one row, so this removes both, just as
// suchvorlage_loeschen does.
void Datenbank::haendler_loeschen(const QString& domain) {
  con.ausfuehren(u"DELETE FROM shop_suche WHERE domain = ?"_s, {domain});
  con.commit();
}

void Datenbank::suchvorlage_loeschen(const QString& domain) {
  con.ausfuehren(u"DELETE FROM shop_suche WHERE domain = ?"_s, {domain});
  con.commit();
}

// ---- hit decisions ----------------------------------------------------------------------

void Datenbank::match_merken(const QString& eigene_nummer, const QString& domain, const QString& url,
                             const QString& entscheidung, const QString& titel, const Wert& punkte) {
  // One decision is kept per own number, shop and address; a later one replaces decision, points
  // and time, while the title of the first stays. Points that give no whole number are stored as
  // 0.
  con.ausfuehren(
      u"INSERT INTO match_entscheidung (eigene_nummer, domain, url, entscheidung, titel, punkte, zeit) "
      "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (eigene_nummer, domain, url) DO UPDATE SET "
      "entscheidung = excluded.entscheidung, punkte = excluded.punkte, zeit = excluded.zeit"_s,
      {eigene_nummer, domain, url, entscheidung, titel, punkte.ganz().value_or(0), zeit::jetzt_text()});
  con.commit();
}

std::map<QString, QString> Datenbank::match_entscheidungen(const QString& eigene_nummer,
                                                           const std::optional<QString>& domain) {
  const std::vector<Zeile> zeilen =
      domain ? con.abfragen(u"SELECT url, entscheidung FROM match_entscheidung WHERE eigene_nummer = ? AND domain = ?"_s,
                            {eigene_nummer, *domain})
             : con.abfragen(u"SELECT url, entscheidung FROM match_entscheidung WHERE eigene_nummer = ?"_s,
                            {eigene_nummer});
  // Keyed by address alone; an address without an entry has not been decided on.
  std::map<QString, QString> entscheidungen;
  for (const Zeile& zeile : zeilen) entscheidungen[zeile.text(u"url"_s)] = zeile.text(u"entscheidung"_s);
  return entscheidungen;
}

// Without a shop, the decisions for this own number go in all shops.
void Datenbank::match_vergessen(const QString& eigene_nummer, const std::optional<QString>& domain) {
  if (domain)
    con.ausfuehren(u"DELETE FROM match_entscheidung WHERE eigene_nummer = ? AND domain = ?"_s, {eigene_nummer, *domain});
  else
    con.ausfuehren(u"DELETE FROM match_entscheidung WHERE eigene_nummer = ?"_s, {eigene_nummer});
  con.commit();
}

// The store file: where it lies, its schema, the upgrade of older files, the seeding at
// every opening, the repair of emptied last values and the settings table.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "db.h"
#include "jsontext.h"
#include "texte.h"
#include "zeit.h"
#include "matcher.h"
#include "price_parse.h"
#include "programm.h"

using namespace Qt::StringLiterals;

namespace {

struct Spalte {
  QString name;
  QString definition;  // type, constraints and default as written in CREATE TABLE
};

struct Tabelle {
  QString name;
  std::vector<Spalte> spalten;
  QString zusatz;       // table constraints after the columns
  QStringList indizes;  // CREATE INDEX statements made right after the table
};

const QString AUTO_ID = u"INTEGER PRIMARY KEY AUTOINCREMENT"_s;
const QString LEER = u"TEXT DEFAULT ''"_s;
const QString QUELLE = u"INTEGER NOT NULL REFERENCES artikel(id) ON DELETE CASCADE"_s;

// The 13 tables in creation order, each followed by its indexes. The upgrade reads the
// column definitions from here, so a column has one definition only.
const std::vector<Tabelle>& SCHEMA() {
  static const std::vector<Tabelle> schema{
      {u"artikel"_s,
       {{u"id"_s, AUTO_ID},
        {u"eigene_nummer"_s, u"TEXT NOT NULL"_s},
        {u"bezeichnung"_s, LEER},
        {u"bereich"_s, LEER},
        {u"browserprofil"_s, u"TEXT DEFAULT 'Standard'"_s},
        {u"url"_s, u"TEXT NOT NULL"_s},
        {u"selektor"_s, LEER},
        {u"warte_ms"_s, u"INTEGER DEFAULT 0"_s},
        {u"letzter_preis"_s, u"REAL"_s},
        {u"letzte_waehrung"_s, u"TEXT"_s},
        {u"letzter_rohtext"_s, u"TEXT"_s},
        {u"letzte_pruefung"_s, u"TEXT"_s},
        {u"letzter_status"_s, u"TEXT DEFAULT 'neu'"_s},
        {u"vorheriger_preis"_s, u"REAL"_s},
        {u"geaendert"_s, u"INTEGER DEFAULT 0"_s},
        {u"wichtig"_s, u"INTEGER DEFAULT 0"_s},
        {u"eigener_preis"_s, u"REAL"_s},
        {u"vk_preisbasis"_s, u"TEXT DEFAULT 'brutto'"_s},
        {u"mwst_satz"_s, u"REAL DEFAULT 19"_s},
        {u"mwst_auto"_s, u"INTEGER DEFAULT 1"_s},
        {u"letzte_aktion"_s, u"INTEGER DEFAULT 0"_s},
        {u"letzte_staffel"_s, u"INTEGER DEFAULT 0"_s},
        {u"letzter_streichpreis"_s, u"REAL"_s},
        {u"letzter_aktion_text"_s, LEER},
        {u"ean"_s, LEER},
        {u"marke"_s, LEER},
        {u"hersteller_nr"_s, LEER},
        {u"inhalt"_s, LEER},
        {u"notiz"_s, LEER},
        {u"faktor"_s, u"REAL DEFAULT 1"_s},
        {u"quell_preisbasis"_s, u"TEXT DEFAULT 'auto'"_s},
        {u"bild_url"_s, LEER},
        {u"vorlage_name"_s, LEER},
        {u"vorlage_geprueft"_s, LEER},
        {u"aktiv"_s, u"INTEGER DEFAULT 1"_s},
        {u"sortierung"_s, u"INTEGER DEFAULT 0"_s}},
       {},
       {}},
      {u"feld"_s,
       {{u"id"_s, AUTO_ID},
        {u"artikel_id"_s, QUELLE},
        {u"name"_s, u"TEXT NOT NULL"_s},
        {u"selektor"_s, LEER},
        {u"selektor_alt"_s, LEER},
        {u"ist_preis"_s, u"INTEGER DEFAULT 0"_s},
        {u"sortierung"_s, u"INTEGER DEFAULT 0"_s},
        {u"letzter_wert"_s, u"TEXT"_s},
        {u"letzte_zahl"_s, u"REAL"_s},
        {u"vorheriger_wert"_s, u"TEXT"_s},
        {u"vorherige_zahl"_s, u"REAL"_s},
        {u"letzter_status"_s, u"TEXT DEFAULT 'neu'"_s}},
       {},
       // The opening's image repairs look fields up by their folded name; without the index they
       // scanned every field of the store three times at every start.
       {u"CREATE INDEX IF NOT EXISTS idx_feld_artikel ON feld(artikel_id)"_s,
        u"CREATE INDEX IF NOT EXISTS idx_feld_name ON feld(lower(trim(name)))"_s}},
      {u"browserprofil"_s,
       {{u"name"_s, u"TEXT PRIMARY KEY"_s},
        {u"ordner"_s, u"TEXT NOT NULL"_s},
        {u"beschreibung"_s, LEER},
        {u"angelegt_am"_s, u"TEXT"_s}},
       {},
       {}},
      {u"abkuerzung"_s,
       {{u"kurz"_s, u"TEXT NOT NULL"_s},
        {u"art"_s, u"TEXT NOT NULL DEFAULT 'abkuerzung'"_s},
        {u"lang"_s, u"TEXT NOT NULL"_s},
        {u"eigen"_s, u"INTEGER DEFAULT 0"_s}},
       u"PRIMARY KEY (kurz, art)"_s,
       {}},
      {u"shop_suche"_s,
       {{u"domain"_s, u"TEXT PRIMARY KEY"_s},
        {u"anzeige_name"_s, LEER},
        {u"gross"_s, u"INTEGER DEFAULT 0"_s},
        {u"eigen"_s, u"INTEGER DEFAULT 0"_s},
        {u"im_vergleich"_s, u"INTEGER DEFAULT 1"_s},
        {u"such_art"_s, u"TEXT DEFAULT 'url'"_s},
        {u"suchfeld_selektor"_s, LEER},
        {u"such_url"_s, u"TEXT NOT NULL"_s},
        {u"treffer_selektor"_s, LEER},
        {u"titel_selektor"_s, LEER},
        {u"preis_selektor"_s, LEER},
        {u"link_selektor"_s, LEER},
        {u"marke_selektor"_s, LEER},
        {u"nummer_selektor"_s, LEER},
        {u"geaendert_am"_s, u"TEXT"_s}},
       {},
       {}},
      {u"match_entscheidung"_s,
       {{u"eigene_nummer"_s, u"TEXT NOT NULL"_s},
        {u"domain"_s, u"TEXT NOT NULL"_s},
        {u"url"_s, u"TEXT NOT NULL"_s},
        {u"entscheidung"_s, u"TEXT NOT NULL"_s},
        {u"titel"_s, LEER},
        {u"punkte"_s, u"INTEGER DEFAULT 0"_s},
        {u"zeit"_s, u"TEXT"_s}},
       u"PRIMARY KEY (eigene_nummer, domain, url)"_s,
       {}},
      {u"shop_vorlage"_s,
       {{u"domain"_s, u"TEXT PRIMARY KEY"_s}, {u"felder_json"_s, u"TEXT NOT NULL"_s}, {u"geaendert_am"_s, u"TEXT"_s}},
       {},
       {}},
      {u"vorlage_variante"_s,
       {{u"id"_s, AUTO_ID},
        {u"domain"_s, u"TEXT NOT NULL"_s},
        {u"name"_s, u"TEXT NOT NULL"_s},
        {u"art"_s, u"TEXT DEFAULT 'unbekannt'"_s},
        {u"felder_json"_s, u"TEXT NOT NULL"_s},
        {u"herkunft_id"_s, u"INTEGER"_s},
        {u"herkunft_nr"_s, LEER},
        {u"herkunft_url"_s, LEER},
        {u"angelegt_am"_s, u"TEXT"_s},
        {u"geaendert_am"_s, u"TEXT"_s}},
       u"UNIQUE (domain, name)"_s,
       {u"CREATE INDEX IF NOT EXISTS idx_variante_domain ON vorlage_variante(domain)"_s}},
      {u"verlauf"_s,
       {{u"id"_s, AUTO_ID},
        {u"artikel_id"_s, QUELLE},
        {u"zeitpunkt"_s, u"TEXT NOT NULL"_s},
        {u"preis"_s, u"REAL"_s},
        {u"waehrung"_s, u"TEXT"_s},
        {u"rohtext"_s, u"TEXT"_s},
        {u"status"_s, u"TEXT"_s},
        {u"werte_json"_s, u"TEXT"_s},
        {u"aktion"_s, u"INTEGER DEFAULT 0"_s}},
       {},
       // By source and time (the row id last): the evaluations walk each source's readings in
       // this order, and files of earlier versions get it at their next opening.
       {u"CREATE INDEX IF NOT EXISTS idx_verlauf_artikel ON verlauf(artikel_id)"_s,
        u"CREATE INDEX IF NOT EXISTS idx_verlauf_artikel_zeit ON verlauf(artikel_id, zeitpunkt)"_s}},
      {u"vk_verlauf"_s,
       {{u"id"_s, AUTO_ID},
        {u"eigene_nummer"_s, u"TEXT NOT NULL"_s},
        {u"zeitpunkt"_s, u"TEXT NOT NULL"_s},
        {u"vk"_s, u"REAL"_s},
        {u"basis"_s, u"TEXT"_s}},
       {},
       {u"CREATE INDEX IF NOT EXISTS idx_vk_verlauf_nummer ON vk_verlauf(eigene_nummer)"_s}},
      {u"eigene_staffel"_s,
       {{u"id"_s, AUTO_ID},
        {u"eigene_nummer"_s, u"TEXT NOT NULL"_s},
        {u"ab_menge"_s, u"INTEGER NOT NULL"_s},
        {u"preis"_s, u"REAL NOT NULL"_s}},
       {},
       {u"CREATE INDEX IF NOT EXISTS idx_eigene_staffel_nummer ON eigene_staffel(eigene_nummer)"_s}},
      {u"preisbeleg"_s,
       {{u"id"_s, AUTO_ID},
        {u"artikel_id"_s, QUELLE},
        {u"zeitpunkt"_s, u"TEXT NOT NULL"_s},
        {u"alter_preis"_s, u"REAL NOT NULL"_s},
        {u"neuer_preis"_s, u"REAL NOT NULL"_s},
        {u"aenderung_prozent"_s, u"REAL NOT NULL"_s},
        {u"waehrung"_s, LEER},
        {u"titel"_s, LEER},
        {u"url"_s, LEER},
        {u"textnachweis"_s, LEER},
        {u"bild_datei"_s, LEER}},
       {},
       {u"CREATE INDEX IF NOT EXISTS idx_preisbeleg_artikel ON preisbeleg(artikel_id, zeitpunkt DESC)"_s}},
      {u"einstellungen"_s, {{u"schluessel"_s, u"TEXT PRIMARY KEY"_s}, {u"wert"_s, u"TEXT"_s}}, {}, {}},
  };
  return schema;
}

const Tabelle& tabelle_im_schema(const QString& name) {
  for (const Tabelle& t : SCHEMA())
    if (t.name == name) return t;
  throw std::logic_error("Tabelle fehlt im Schema");
}

// ALTER TABLE ADD COLUMN cannot add a key, a unique column, a foreign key or a NOT NULL
// column without a usable default. Such columns carry the identity of a row and exist in
// every file the store has ever written, so the upgrade leaves them alone.
bool nachruestbar(const Spalte& spalte) {
  const QString d = spalte.definition.toUpper();
  return !d.contains(u"PRIMARY KEY"_s) && !d.contains(u"NOT NULL"_s) && !d.contains(u"UNIQUE"_s) &&
         !d.contains(u"REFERENCES"_s);
}

// A JSON value of the history as the text it was read as: strings as they are, everything
// else in its compact JSON form; null gives nothing.
QString als_text(const nlohmann::ordered_json& wert) {
  if (wert.is_null()) return {};
  if (wert.is_string()) return texte::aus_utf8(wert.get<std::string>());
  return jsontext::kompakt(wert);
}

// The column sets the schema makes unique (keys and UNIQUE constraints) of one table; a
// set with one INTEGER PRIMARY KEY column is the row id.
std::vector<QStringList> schema_schluessel(const Tabelle& tabelle) {
  std::vector<QStringList> schluessel;
  for (const Spalte& spalte : tabelle.spalten)
    if (spalte.definition.contains(u"PRIMARY KEY"_s, Qt::CaseInsensitive)) schluessel.push_back({spalte.name});
  static const QRegularExpression zusatz(u"(?:PRIMARY KEY|UNIQUE)\\s*\\(([^)]*)\\)"_s,
                                         QRegularExpression::CaseInsensitiveOption);
  for (auto treffer = zusatz.globalMatch(tabelle.zusatz); treffer.hasNext();) {
    QStringList spalten;
    for (const QString& name : treffer.next().captured(1).split(u','))
      spalten << texte::klein(texte::trimmen(name));
    schluessel.push_back(spalten);
  }
  return schluessel;
}

// The column sets the file's table keeps unique: its unique indexes over plain columns and an
// INTEGER PRIMARY KEY (the row id, which has no index).
std::vector<QSet<QString>> datei_schluessel(Verbindung& datei, const QString& tabelle) {
  std::vector<QSet<QString>> schluessel;
  QStringList pk;
  bool ganzzahl = false;
  for (const Zeile& z : datei.abfragen(u"SELECT name, type, pk FROM pragma_table_xinfo(?) WHERE pk > 0"_s, {tabelle})) {
    pk << texte::klein(z.text(u"name"_s));
    ganzzahl = texte::klein(texte::trimmen(z.text(u"type"_s))) == u"integer"_s;
  }
  if (pk.size() == 1 && ganzzahl) schluessel.push_back({pk.first()});
  for (const Zeile& index : datei.abfragen(u"SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1"_s, {tabelle})) {
    QSet<QString> spalten;
    bool nur_spalten = true;
    for (const Zeile& z : datei.abfragen(u"SELECT name FROM pragma_index_info(?)"_s, {index.text(u"name"_s)})) {
      if (z.ist_null(u"name"_s)) nur_spalten = false;  // an expression
      spalten.insert(texte::klein(z.text(u"name"_s)));
    }
    if (nur_spalten && !spalten.isEmpty()) schluessel.push_back(spalten);
  }
  return schluessel;
}

// One table of the schema as the file holds it; adds what is missing or foreign to `befund`.
void tabelle_pruefen(Verbindung& datei, const Tabelle& tabelle, const QString& sql, db::Schemabefund& befund) {
  static const QRegularExpression pruefung(u"\\bCHECK\\s*\\("_s, QRegularExpression::CaseInsensitiveOption);
  if (texte::trimmen(sql).startsWith(u"CREATE VIRTUAL"_s, Qt::CaseInsensitive) || pruefung.match(sql).hasMatch())
    befund.fremder_aufbau = true;

  QSet<QString> vorhanden;
  QSet<QString> bekannt;
  for (const Spalte& spalte : tabelle.spalten) bekannt.insert(spalte.name);
  for (const Zeile& z : datei.abfragen(u"SELECT name, \"notnull\", dflt_value, hidden FROM pragma_table_xinfo(?)"_s,
                                       {tabelle.name})) {
    const QString name = texte::klein(z.text(u"name"_s));
    vorhanden.insert(name);
    // Generated columns cannot be written; an unknown column that must be given makes every
    // insert of the store fail.
    if (z.ganz(u"hidden"_s).value_or(0) != 0) befund.fremder_aufbau = true;
    if (!bekannt.contains(name) && z.ganz(u"notnull"_s).value_or(0) != 0 && z.ist_null(u"dflt_value"_s))
      befund.fremder_aufbau = true;
  }
  for (const Spalte& spalte : tabelle.spalten)
    if (!vorhanden.contains(spalte.name) && !nachruestbar(spalte))
      befund.fehlende_spalten << tabelle.name + u'.' + spalte.name;

  const std::vector<QSet<QString>> eindeutig = datei_schluessel(datei, tabelle.name);
  for (const QStringList& schluessel : schema_schluessel(tabelle)) {
    const QSet<QString> gesucht(schluessel.begin(), schluessel.end());
    if (std::find(eindeutig.begin(), eindeutig.end(), gesucht) == eindeutig.end() &&
        !(schluessel.size() == 1 && !vorhanden.contains(schluessel.first())))  // reported as a missing column
      befund.fehlende_spalten << tabelle.name + u'(' + schluessel.join(u", "_s) + u')';
  }

  // Only the cascading references the schema makes: any other would refuse the store's writes
  // or deletes. (Files of the earliest form have none at all, which the store copes with.)
  QSet<QString> verweise;
  for (const Spalte& spalte : tabelle.spalten)
    if (spalte.definition.contains(u"REFERENCES"_s)) verweise.insert(spalte.name);
  for (const Zeile& z : datei.abfragen(u"SELECT \"table\", \"from\", \"to\", on_delete FROM pragma_foreign_key_list(?)"_s,
                                       {tabelle.name})) {
    const bool wie_schema = verweise.contains(texte::klein(z.text(u"from"_s))) &&
                            texte::klein(z.text(u"table"_s)) == u"artikel"_s &&
                            (z.ist_null(u"to"_s) || texte::klein(z.text(u"to"_s)) == u"id"_s) &&
                            z.text(u"on_delete"_s).compare(u"CASCADE"_s, Qt::CaseInsensitive) == 0;
    if (!wie_schema) befund.fremder_aufbau = true;
  }
}

}  // namespace

namespace db {

const QStringList& PFLICHT_TABELLEN() {
  static const QStringList tabellen{u"feld"_s, u"artikel"_s, u"verlauf"_s, u"einstellungen"_s};
  return tabellen;
}

Schemabefund schema_pruefen(Verbindung& datei) {
  Schemabefund befund;
  std::map<QString, QString> tabellen;  // lower-case name → CREATE statement
  for (const Zeile& z : datei.abfragen(u"SELECT type, name, sql FROM sqlite_master"_s)) {
    const QString art = z.text(u"type"_s);
    // The store makes neither.
    if (art == u"trigger"_s || art == u"view"_s) befund.trigger_oder_sichten = true;
    if (art == u"table"_s) tabellen[texte::klein(z.text(u"name"_s))] = z.text(u"sql"_s);
  }
  for (const QString& name : PFLICHT_TABELLEN())
    if (!tabellen.count(name)) befund.fehlende_tabellen << name;
  for (const Tabelle& tabelle : SCHEMA()) {
    const auto it = tabellen.find(tabelle.name);
    if (it != tabellen.end()) tabelle_pruefen(datei, tabelle, it->second, befund);
  }
  return befund;
}

const std::vector<std::pair<QString, QString>>& STANDARD_EINSTELLUNGEN() {
  static const std::vector<std::pair<QString, QString>> tabelle = [] {
    std::vector<std::pair<QString, QString>> zeilen;
    for (const einstellungstabelle::Eintrag& eintrag : einstellungstabelle::GESAET())
      zeilen.emplace_back(einstellungstabelle::schluessel(eintrag), einstellungstabelle::standardtext(eintrag));
    return zeilen;
  }();
  return tabelle;
}

}  // namespace db

// ---- finding the file -------------------------------------------------------------------

QString Datenbank::_datenbankpfad() {
  const QDir ordner(db::data_dir());
  const QString ziel = ordner.filePath(u"lumeranthe.db"_s);
  if (QFileInfo::exists(ziel)) return ziel;
  for (const char* frueher : programm::FRUEHERE_NAMEN) {
    const QString alt = ordner.filePath(QString::fromUtf8(frueher).toLower() + u".db"_s);
    if (!QFileInfo::exists(alt)) continue;
    if (!QFile::rename(alt, ziel)) return alt;  // opened under its old name; the next start tries again
    // A journal left by an interrupted write belongs to the file and must travel with it,
    // or the engine could not roll the interrupted write back.
    for (const QString& endung : {u"-journal"_s, u"-wal"_s, u"-shm"_s}) {
      if (!QFileInfo::exists(alt + endung)) continue;
      QFile::remove(ziel + endung);
      QFile::rename(alt + endung, ziel + endung);
    }
    return ziel;
  }
  return ziel;
}

// ---- opening ----------------------------------------------------------------------------

Datenbank::Datenbank(const std::optional<QString>& pfad_angabe) {
  pfad = pfad_angabe ? *pfad_angabe : _datenbankpfad();
  con.oeffnen(pfad);
  con.ausfuehren(u"PRAGMA foreign_keys = ON"_s);
  // A run commits once per source: with a write-ahead log and NORMAL sync a commit does not
  // wait for the disk. The file stays consistent on a crash; a power cut may lose the last
  // commits before it.
  con.ausfuehren(u"PRAGMA journal_mode = WAL"_s);
  con.ausfuehren(u"PRAGMA synchronous = NORMAL"_s);

  _oeffnungsschritte();
}

void Datenbank::_oeffnungsschritte() {
  _tabellen_anlegen();
  _nachruesten();
  woerterbuch_grundstock();

  con.ausfuehren(u"INSERT OR IGNORE INTO browserprofil (name, ordner, beschreibung, angelegt_am) VALUES (?, ?, ?, ?)"_s,
                 {u"Standard"_s, u"browser"_s, u"Ursprüngliche Anmeldungen und Marktauswahl"_s, zeit::jetzt_text()});
  for (const auto& [schluessel, wert] : db::STANDARD_EINSTELLUNGEN())
    con.ausfuehren(u"INSERT OR IGNORE INTO einstellungen (schluessel, wert) VALUES (?, ?)"_s, {schluessel, wert});
  con.commit();

  wiederhergestellte_preise = letzte_werte_wiederherstellen();
}

void Datenbank::nach_wiederherstellung() {
  // A restored file may be of an earlier form: bring it up to the current one at once.
  _oeffnungsschritte();
}

Datenbank::~Datenbank() {
  try {
    schliessen();
  } catch (...) {
    // A destructor must not throw; the connection's own destructor closes it in any case.
  }
}

void Datenbank::_tabellen_anlegen() {
  for (const Tabelle& tabelle : SCHEMA()) {
    QStringList teile;
    for (const Spalte& spalte : tabelle.spalten) teile << spalte.name + u' ' + spalte.definition;
    if (!tabelle.zusatz.isEmpty()) teile << tabelle.zusatz;
    con.ausfuehren(u"CREATE TABLE IF NOT EXISTS "_s + tabelle.name + u" ("_s + teile.join(u", "_s) + u')');
    for (const QString& index : tabelle.indizes) con.ausfuehren(index);
  }
}

void Datenbank::_nachruesten() {
  // The columns each table has, read once per table and kept up to date while adding.
  std::map<QString, QStringList> vorhanden;
  // Adds one column of the schema when the file lacks it; true when it was added.
  auto nachruesten = [this, &vorhanden](const QString& tabelle, const QString& name) {
    auto eintrag = vorhanden.find(tabelle);
    if (eintrag == vorhanden.end()) eintrag = vorhanden.emplace(tabelle, con.tabellen_spalten(tabelle)).first;
    if (eintrag->second.contains(name, Qt::CaseInsensitive)) return false;
    for (const Spalte& spalte : tabelle_im_schema(tabelle).spalten) {
      if (spalte.name != name) continue;
      if (!nachruestbar(spalte)) return false;
      con.ausfuehren(u"ALTER TABLE "_s + tabelle + u" ADD COLUMN "_s + spalte.name + u' ' + spalte.definition);
      eintrag->second << name;
      return true;
    }
    throw std::logic_error("Spalte fehlt im Schema");
  };

  for (const QString& name : {u"werte_json"_s, u"aktion"_s}) nachruesten(u"verlauf"_s, name);

  for (const QString& name : {u"bereich"_s,
                              u"vorheriger_preis"_s,
                              u"geaendert"_s,
                              u"wichtig"_s,
                              u"eigener_preis"_s,
                              u"notiz"_s,
                              u"aktiv"_s,
                              u"ean"_s,
                              u"marke"_s,
                              u"hersteller_nr"_s,
                              u"inhalt"_s,
                              u"vk_preisbasis"_s,
                              u"mwst_satz"_s,
                              u"mwst_auto"_s,
                              u"letzte_aktion"_s,
                              u"letzte_staffel"_s,
                              u"letzter_streichpreis"_s,
                              u"letzter_aktion_text"_s,
                              u"faktor"_s,
                              u"quell_preisbasis"_s,
                              u"bild_url"_s,
                              u"vorlage_name"_s,
                              u"vorlage_geprueft"_s})
    nachruesten(u"artikel"_s, name);
  if (nachruesten(u"artikel"_s, u"browserprofil"_s))
    con.ausfuehren(
        u"UPDATE artikel SET browserprofil = 'Standard' WHERE browserprofil IS NULL OR browserprofil = ''"_s);

  if (con.tabelle_vorhanden(u"shop_suche"_s))
    for (const QString& name :
         {u"anzeige_name"_s, u"gross"_s, u"eigen"_s, u"im_vergleich"_s, u"such_art"_s, u"suchfeld_selektor"_s})
      nachruesten(u"shop_suche"_s, name);

  for (const QString& name : {u"selektor_alt"_s, u"vorheriger_wert"_s, u"vorherige_zahl"_s})
    nachruesten(u"feld"_s, name);

  // Every other column the store writes: files of some versions lack columns that the
  // list above never named (the search template's brand, number and change time among
  // them), and writing a row into such a file would fail.
  for (const Tabelle& tabelle : SCHEMA()) {
    if (!con.tabelle_vorhanden(tabelle.name)) continue;
    for (const Spalte& spalte : tabelle.spalten) nachruesten(tabelle.name, spalte.name);
  }

  // Data repairs; each fills only what is empty or missing, so a file in order stays as it is.
  // Only the user's template set-up writes a card selector, never the catalogue: a row that has
  // one was set up by the user, also in files from before such rows were marked as own.
  if (con.tabelle_vorhanden(u"shop_suche"_s))
    con.ausfuehren(
        u"UPDATE shop_suche SET eigen = 1 "
        "WHERE COALESCE(eigen, 0) = 0 AND trim(COALESCE(treffer_selektor, '')) <> ''"_s);
  con.ausfuehren(
      u"INSERT INTO feld (artikel_id, name, selektor, ist_preis, sortierung) "
      "SELECT a.id, 'Preis', a.selektor, 1, 0 FROM artikel a "
      "WHERE a.selektor IS NOT NULL AND a.selektor <> '' "
      "AND NOT EXISTS (SELECT 1 FROM feld f WHERE f.artikel_id = a.id) ORDER BY a.id"_s);
  con.ausfuehren(
      u"UPDATE feld SET selektor = '@image', ist_preis = 0 "
      "WHERE lower(trim(name)) = 'produktbild' AND trim(COALESCE(selektor, '')) = ''"_s);
  con.ausfuehren(
      u"UPDATE feld SET letzter_wert = (SELECT trim(a.bild_url) FROM artikel a WHERE a.id = feld.artikel_id), "
      "letzter_status = 'ok' "
      "WHERE lower(trim(name)) = 'produktbild' AND trim(COALESCE(letzter_wert, '')) = '' "
      "AND EXISTS (SELECT 1 FROM artikel a WHERE a.id = feld.artikel_id "
      "AND trim(COALESCE(a.bild_url, '')) <> '')"_s);
  con.ausfuehren(
      u"INSERT INTO feld (artikel_id, name, selektor, selektor_alt, ist_preis, sortierung, letzter_wert, "
      "letzter_status) "
      "SELECT a.id, 'Produktbild', '@image', '', 0, "
      "COALESCE((SELECT MAX(f.sortierung) + 1 FROM feld f WHERE f.artikel_id = a.id), 0), "
      "NULLIF(trim(COALESCE(a.bild_url, '')), ''), "
      "CASE WHEN trim(COALESCE(a.bild_url, '')) <> '' THEN 'ok' ELSE 'neu' END "
      "FROM artikel a WHERE a.id NOT IN "
      "(SELECT f.artikel_id FROM feld f WHERE lower(trim(f.name)) = 'produktbild') ORDER BY a.id"_s);
  con.commit();
}

// ---- dictionary -------------------------------------------------------------------------

int Datenbank::woerterbuch_grundstock() {
  if (con.wert(u"SELECT EXISTS (SELECT 1 FROM abkuerzung)"_s).ganz().value_or(0) != 0) return 0;
  return woerterbuch_zuruecksetzen(true);
}

int Datenbank::woerterbuch_zuruecksetzen(bool nur_fehlende) {
  const QString sql = nur_fehlende ? u"INSERT OR IGNORE INTO abkuerzung (kurz, art, lang, eigen) VALUES (?, ?, ?, 0)"_s
                                   : u"INSERT INTO abkuerzung (kurz, art, lang, eigen) VALUES (?, ?, ?, 0) "
                                     "ON CONFLICT (kurz, art) DO UPDATE SET lang = excluded.lang, eigen = 0"_s;
  int anzahl = 0;
  const std::pair<QString, const std::vector<std::pair<QString, QString>>*> tafeln[] = {
      {u"abkuerzung"_s, &matcher::ABKUERZUNGEN()}, {u"synonym"_s, &matcher::SYNONYME()}};
  for (const auto& [art, tafel] : tafeln)
    for (const auto& [kurz, lang] : *tafel) {
      con.ausfuehren(sql, {kurz, art, lang});
      ++anzahl;
    }
  con.commit();
  return anzahl;
}

// ---- repair of emptied last values ------------------------------------------------------

int Datenbank::letzte_werte_wiederherstellen() {
  const int preise = static_cast<int>(
      con.ausfuehren(u"UPDATE artikel SET (letzter_preis, letzte_waehrung, letzter_rohtext) = "
                     "(SELECT v.preis, v.waehrung, v.rohtext FROM verlauf v WHERE v.artikel_id = artikel.id "
                     "AND v.preis IS NOT NULL ORDER BY v.zeitpunkt DESC, v.id DESC LIMIT 1) "
                     "WHERE letzter_preis IS NULL "
                     "AND EXISTS (SELECT 1 FROM verlauf v WHERE v.artikel_id = artikel.id AND v.preis IS NOT NULL)"_s));

  struct OffenesFeld {
    qint64 id;
    bool ist_preis;
  };
  // source → field name → the open fields of that name
  std::map<qint64, std::map<QString, std::vector<OffenesFeld>>> offen;
  for (const Zeile& z :
       con.abfragen(u"SELECT id, artikel_id, name, ist_preis FROM feld "
                    "WHERE (letzter_wert IS NULL OR trim(letzter_wert) = '') "
                    "AND letzter_status IS NOT NULL AND letzter_status NOT IN ('neu', 'ok') ORDER BY artikel_id, id"_s))
    offen[*z.ganz(u"artikel_id"_s)][z.text(u"name"_s)].push_back(
        {*z.ganz(u"id"_s), z.ganz(u"ist_preis"_s).value_or(0) != 0});

  int gefuellt = 0;
  // Per source, newest history first, in pages, so a source stops reading as soon as its
  // names are all filled. Sources with nothing open are never read.
  constexpr int SEITE = 64;
  for (auto& [artikel_id, namen] : offen) {
    for (qint64 ab = 0; !namen.empty(); ab += SEITE) {
      const std::vector<Zeile> zeilen = con.abfragen(
          u"SELECT werte_json FROM verlauf WHERE artikel_id = ? AND werte_json IS NOT NULL AND werte_json <> '' "
          "ORDER BY zeitpunkt DESC, id DESC LIMIT ? OFFSET ?"_s,
          {artikel_id, SEITE, ab});
      for (const Zeile& z : zeilen) {
        const auto werte = jsontext::lesen(z.text(u"werte_json"_s));
        if (!werte || !werte->is_object()) continue;
        for (auto it = namen.begin(); it != namen.end();) {
          const auto treffer = werte->find(texte::nach_utf8(it->first));
          const QString text = treffer == werte->end() ? QString() : texte::trimmen(als_text(*treffer));
          if (text.isEmpty()) {
            ++it;
            continue;
          }
          for (const OffenesFeld& feld : it->second) {
            const std::optional<double> zahl = feld.ist_preis ? price_parse::find_price(text).betrag : std::nullopt;
            con.ausfuehren(u"UPDATE feld SET letzter_wert = ?, letzte_zahl = ? WHERE id = ?"_s, {text, zahl, feld.id});
            ++gefuellt;
          }
          it = namen.erase(it);
        }
        if (namen.empty()) break;
      }
      if (zeilen.size() < SEITE) break;
    }
  }

  wiederhergestellte_feldwerte = gefuellt;
  con.commit();
  return preise;
}

// Sources (rows of artikel) and their fields (rows of feld): listing, lookup, creation,
// change, reset, deletion, and the replacement of a source's field set.

#include "db.h"

#include "jsontext.h"
#include "texte.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <utility>

namespace {

using Json = nlohmann::ordered_json;

// The only columns artikel_aktualisieren writes; a caller's keys never become SQL text.
constexpr std::array<const char*, 20> AENDERBARE_SPALTEN = {
    "ean",           "url",          "aktiv",         "marke",         "notiz",
    "faktor",        "inhalt",       "bereich",       "wichtig",       "bild_url",
    "warte_ms",      "mwst_satz",    "sortierung",    "bezeichnung",   "browserprofil",
    "eigene_nummer", "eigener_preis", "hersteller_nr", "vk_preisbasis", "quell_preisbasis",
};

QString text_oder_leer(const Zeile& zeile, const QString& spalte) {
  return zeile.hat(spalte) ? zeile.text(spalte) : QString();
}

// A fallback text that is a JSON list of texts, as a list; anything else has no list form.
std::optional<QStringList> liste_aus_text(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const std::optional<Json> json = jsontext::lesen(text);
  if (!json || !json->is_array()) return std::nullopt;
  QStringList liste;
  for (const Json& eintrag : *json) {
    if (!eintrag.is_string()) return std::nullopt;
    liste.append(texte::aus_utf8(eintrag.get<std::string>()));
  }
  return liste;
}

QString liste_als_text(const QStringList& liste) {
  Json json = Json::array();
  for (const QString& eintrag : liste) json.push_back(texte::nach_utf8(eintrag));
  return jsontext::kompakt(json);
}

std::optional<double> endlich(std::optional<double> zahl) {
  if (zahl && !std::isfinite(*zahl)) return std::nullopt;
  return zahl;
}

// ---- the source order in C++ -------------------------------------------------------------
// ORDER BY sortierung, lower(eigene_nummer), lower(url), id makes the engine sort whole rows;
// sorting the rows read here gives the same order at a fraction of the cost, as long as the
// keys are of the kinds whose order the engine defines plainly: whole numbers (or null) for
// sortierung, null, whole numbers or text for the two texts, and texts that read back
// unchanged (no replacement character for bytes that were no UTF-8). lower() must be
// SQLite's ASCII-only one and the file UTF-8: then its binary comparison is the order of code
// points of the texts with ASCII letters lowered.

// A UTF-16 code unit with ASCII letters lowered, ranked in the order of code points: UTF-16
// units already sort so, except that surrogates (code points above U+FFFF) must come after
// U+E000..U+FFFF. Every rank fits in 16 bits.
std::uint32_t rang(char16_t z) {
  if (z >= u'A' && z <= u'Z') return z + (u'a' - u'A');
  if (z >= 0xD800) return z >= 0xE000 ? z - 0x800u : z + 0x2000u;
  return z;
}

int vergleich(QStringView a, QStringView b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const std::uint32_t ra = rang(a[i].unicode()), rb = rang(b[i].unicode());
    if (ra != rb) return ra < rb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The own number's first units are packed into the key itself, so that most comparisons
// stay inside the key array instead of reaching into the rows' texts.
constexpr qsizetype PRAEFIX_EINHEITEN = 12;

struct Ordnungsschluessel {
  qint64 sortierung = 0;
  qint64 id = 0;
  std::array<std::uint64_t, PRAEFIX_EINHEITEN / 4> praefix{};
  QStringView nummer;
  QStringView url;
  bool sortierung_null = true;
  bool nummer_null = true;
  bool url_null = true;
};

bool vor(const Ordnungsschluessel& a, const Ordnungsschluessel& b) {
  if (a.sortierung_null != b.sortierung_null) return a.sortierung_null;
  if (a.sortierung != b.sortierung) return a.sortierung < b.sortierung;
  if (a.nummer_null != b.nummer_null) return a.nummer_null;
  if (!a.nummer_null) {
    if (a.praefix != b.praefix) return a.praefix < b.praefix;
    if (a.nummer.size() > PRAEFIX_EINHEITEN || b.nummer.size() > PRAEFIX_EINHEITEN) {
      if (const int c = vergleich(a.nummer, b.nummer)) return c < 0;
    } else if (a.nummer.size() != b.nummer.size()) {
      return a.nummer.size() < b.nummer.size();
    }
  }
  if (a.url_null != b.url_null) return a.url_null;
  if (!a.url_null)
    if (const int c = vergleich(a.url, b.url)) return c < 0;
  return a.id < b.id;
}

bool ganzzahl_oder_null(const Wert& w, bool& null, qint64& zahl) {
  null = w.ist_null();
  if (null) return true;
  if (w.art() != Wert::Art::ganz) return false;
  zahl = std::get<qint64>(w.daten());
  return true;
}

// lower()'s argument as text: null stays null, an integer is its decimal text (kept alive in
// `zahltexte`); reals and blobs have the engine's own text form and are not covered.
bool text_von(const Wert& w, bool& null, QStringView& text, std::deque<QString>& zahltexte) {
  null = w.ist_null();
  if (null) return true;
  if (w.art() == Wert::Art::ganz) {
    text = zahltexte.emplace_back(QString::number(std::get<qint64>(w.daten())));
    return true;
  }
  if (w.art() != Wert::Art::text) return false;
  text = std::get<QString>(w.daten());
  return !text.contains(QChar::ReplacementCharacter);
}

int spalte_von(const QStringList& spalten, QLatin1StringView name) {
  for (int i = 0; i < spalten.size(); ++i)
    if (spalten.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Sorts the rows of "SELECT * FROM artikel" into the source order; false (rows untouched)
// when a key is of a kind this order does not cover.
bool in_quellenordnung(std::vector<Quelle>& quellen) {
  if (quellen.size() < 2) return true;
  const QStringList spalten = quellen.front().spalten();
  const int sp_sortierung = spalte_von(spalten, QLatin1StringView("sortierung"));
  const int sp_nummer = spalte_von(spalten, QLatin1StringView("eigene_nummer"));
  const int sp_url = spalte_von(spalten, QLatin1StringView("url"));
  const int sp_id = spalte_von(spalten, QLatin1StringView("id"));
  if (sp_sortierung < 0 || sp_nummer < 0 || sp_url < 0 || sp_id < 0) return false;

  std::deque<QString> zahltexte;
  std::vector<Ordnungsschluessel> schluessel(quellen.size());
  std::vector<std::uint32_t> folge(quellen.size());
  for (std::size_t i = 0; i < quellen.size(); ++i) {
    const Quelle& q = quellen[i];
    Ordnungsschluessel& k = schluessel[i];
    bool id_null = false;
    if (!ganzzahl_oder_null(q.wert(sp_sortierung), k.sortierung_null, k.sortierung) ||
        !ganzzahl_oder_null(q.wert(sp_id), id_null, k.id) || id_null ||
        !text_von(q.wert(sp_nummer), k.nummer_null, k.nummer, zahltexte) ||
        !text_von(q.wert(sp_url), k.url_null, k.url, zahltexte))
      return false;
    for (qsizetype e = 0; e < std::min(k.nummer.size(), PRAEFIX_EINHEITEN); ++e)
      k.praefix[std::size_t(e / 4)] |= std::uint64_t(rang(k.nummer[e].unicode())) << (48 - 16 * (e % 4));
    folge[i] = static_cast<std::uint32_t>(i);
  }
  std::sort(folge.begin(), folge.end(),
            [&schluessel](std::uint32_t a, std::uint32_t b) { return vor(schluessel[a], schluessel[b]); });
  std::vector<Quelle> geordnet;
  geordnet.reserve(quellen.size());
  for (const std::uint32_t i : folge) geordnet.push_back(std::move(quellen[i]));
  quellen = std::move(geordnet);
  return true;
}

}  // namespace

// A stored fallback text that is not a JSON list of texts (empty, damaged, or a plain
// selector of an older file) gives no list: felder_ersetzen then keeps the stored text of
// the former row, so writing a source's own rows back never loses it.
Feld Feld::aus_zeile(const Zeile& zeile) {
  Feld feld;
  feld.name = text_oder_leer(zeile, QStringLiteral("name"));
  feld.selektor = text_oder_leer(zeile, QStringLiteral("selektor"));
  if (zeile.hat(QStringLiteral("selektor_alt")))
    feld.selektor_alt = liste_aus_text(zeile.text(QStringLiteral("selektor_alt")));
  if (zeile.hat(QStringLiteral("ist_preis")))
    feld.ist_preis = zeile.ganz(QStringLiteral("ist_preis")).value_or(0) != 0;
  return feld;
}

Wert Datenbank::_wert(const Zeile& zeile, const QString& name, const Wert& standard) {
  if (!zeile.hat(name)) return standard;
  const Wert& wert = zeile.wert(name);
  return wert.ist_null() ? standard : wert;
}

// Sources of one own number stand together: SQLite's lower() on both keys, as everywhere the
// store groups by number in SQL.
std::vector<Quelle> Datenbank::alle_artikel() {
  const bool engine_wie_hier =
      con.wert(QStringLiteral("SELECT lower('ÄÖÜZ') = 'ÄÖÜz'")).ganz().value_or(0) == 1 &&
      con.wert(QStringLiteral("PRAGMA encoding")).text() == QLatin1String("UTF-8");
  if (engine_wie_hier) {
    std::vector<Quelle> quellen = con.abfragen(QStringLiteral("SELECT * FROM artikel"));
    if (in_quellenordnung(quellen)) return quellen;
  }
  return con.abfragen(QStringLiteral(
      "SELECT * FROM artikel ORDER BY sortierung, lower(eigene_nummer), lower(url), id"));
}

std::optional<Quelle> Datenbank::artikel(qint64 artikel_id) {
  return con.eine(QStringLiteral("SELECT * FROM artikel WHERE id = ?"), {artikel_id});
}

std::optional<Quelle> Datenbank::artikel_nach_nummer(const QString& nummer, std::optional<qint64> ausser_id) {
  if (texte::ist_leer(nummer)) return std::nullopt;
  // Both sides go through the same SQL functions, so the comparison is symmetric.
  return con.eine(QStringLiteral("SELECT * FROM artikel WHERE lower(trim(eigene_nummer)) = lower(trim(?)) "
                                 "AND id <> ? ORDER BY id LIMIT 1"),
                  {texte::trimmen(nummer), ausser_id.value_or(0)});
}

std::vector<Quelle> Datenbank::quellen_der_nummer(const QString& nummer, std::optional<qint64> ausser_id) {
  if (texte::ist_leer(nummer)) return {};
  return con.abfragen(QStringLiteral("SELECT * FROM artikel WHERE lower(trim(eigene_nummer)) = lower(trim(?)) "
                                     "AND id <> ? ORDER BY id"),
                      {texte::trimmen(nummer), ausser_id.value_or(0)});
}

qint64 Datenbank::anzahl_artikel() {
  return con.wert(QStringLiteral("SELECT COUNT(*) FROM artikel")).ganz().value_or(0);
}

std::optional<Feldsatz> Datenbank::vorlage_fuer_domain(const QString& domain) {
  const QString gesucht = texte::klein(texte::trimmen(domain));
  if (gesucht.isEmpty()) return std::nullopt;
  const std::vector<Quelle> quellen = alle_artikel();
  // The most recently listed source of the shop serves first.
  for (auto it = quellen.rbegin(); it != quellen.rend(); ++it) {
    if (db::domain_von(it->text(QStringLiteral("url"))) != gesucht) continue;
    Feldsatz felder;
    for (const Zeile& zeile : this->felder(it->ganz(QStringLiteral("id")).value_or(0))) {
      Feld feld;
      feld.name = zeile.text(QStringLiteral("name"));
      feld.selektor = zeile.text(QStringLiteral("selektor"));
      feld.ist_preis = zeile.ganz(QStringLiteral("ist_preis")).value_or(0) != 0;
      felder.push_back(std::move(feld));
    }
    if (db::hat_eingerichtete_nutzfelder(felder)) return felder;
  }
  return std::nullopt;
}

qint64 Datenbank::artikel_anlegen(const Quellangaben& angaben) {
  QString bezeichnung = angaben.bezeichnung, bereich = angaben.bereich, notiz = angaben.notiz;
  QString ean = angaben.ean, marke = angaben.marke, hersteller_nr = angaben.hersteller_nr;
  QString inhalt = angaben.inhalt, bild_url = angaben.bild_url, vk_preisbasis = angaben.vk_preisbasis;
  std::optional<double> eigener_preis = angaben.eigener_preis, mwst_satz = angaben.mwst_satz;
  bool wichtig = angaben.wichtig;
  int mwst_auto = 1;  // a new number's rate follows its area

  // A further source of an existing number joins its group's master data.
  if (const std::optional<Stammdaten> gruppe = gruppen_stammdaten(angaben.eigene_nummer)) {
    bezeichnung = gruppe->bezeichnung;
    bereich = gruppe->bereich;
    eigener_preis = gruppe->eigener_preis;
    vk_preisbasis = gruppe->vk_preisbasis;
    mwst_satz = gruppe->mwst_satz;
    // The rate and whether it is fixed belong together: a fixed rate stays fixed.
    mwst_auto = gruppe->mwst_auto == 0 ? 0 : 1;
    notiz = gruppe->notiz;
    ean = gruppe->ean;
    marke = gruppe->marke;
    hersteller_nr = gruppe->hersteller_nr;
    inhalt = gruppe->inhalt;
    wichtig = gruppe->wichtig;
    if (!gruppe->bild_url.isEmpty()) bild_url = gruppe->bild_url;
  }

  const std::optional<double> faktor = endlich(angaben.faktor);
  mwst_satz = endlich(mwst_satz);
  const QString profil = texte::ist_leer(angaben.browserprofil) ? QStringLiteral("Standard") : angaben.browserprofil;
  if (vk_preisbasis != QLatin1String("netto") && vk_preisbasis != QLatin1String("brutto"))
    vk_preisbasis = QStringLiteral("brutto");
  QString quell_preisbasis = angaben.quell_preisbasis;
  if (quell_preisbasis != QLatin1String("auto") && quell_preisbasis != QLatin1String("netto") &&
      quell_preisbasis != QLatin1String("brutto"))
    quell_preisbasis = QStringLiteral("auto");

  con.ausfuehren(
      QStringLiteral("INSERT INTO artikel (eigene_nummer, bezeichnung, url, warte_ms, bereich, browserprofil, "
                     "eigener_preis, notiz, ean, marke, hersteller_nr, inhalt, faktor, bild_url, wichtig, "
                     "vk_preisbasis, mwst_satz, mwst_auto, quell_preisbasis) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
      {texte::trimmen(angaben.eigene_nummer), texte::trimmen(bezeichnung), texte::trimmen(angaben.url),
       angaben.warte_ms, texte::trimmen(bereich), profil, eigener_preis, notiz, texte::trimmen(ean),
       texte::trimmen(marke), texte::trimmen(hersteller_nr), texte::trimmen(inhalt),
       (!faktor || *faktor == 0.0) ? 1.0 : *faktor, texte::trimmen(bild_url), wichtig, vk_preisbasis,
       mwst_satz.value_or(19.0), mwst_auto, quell_preisbasis});
  const qint64 id = con.letzte_id();
  con.commit();

  Feldsatz felder;
  if (angaben.felder && !angaben.felder->empty()) {
    felder = *angaben.felder;
  } else {
    Feld preis;
    preis.name = QStringLiteral("Preis");
    preis.ist_preis = true;
    felder.push_back(preis);
  }
  felder_ersetzen(id, felder);
  return id;
}

void Datenbank::artikel_aktualisieren(qint64 artikel_id, const std::optional<Feldsatz>& felder, const Werte& werte) {
  QStringList zuweisungen;
  Verbindung::Parameter parameter;
  for (const char* spalte : AENDERBARE_SPALTEN) {
    const auto it = werte.find(QString::fromLatin1(spalte));
    if (it == werte.end()) continue;
    zuweisungen.append(QString::fromLatin1(spalte) + QStringLiteral(" = ?"));
    parameter.push_back(it->second);
  }
  if (!zuweisungen.isEmpty()) {
    parameter.push_back(artikel_id);
    con.ausfuehren(QStringLiteral("UPDATE artikel SET ") + zuweisungen.join(QStringLiteral(", ")) +
                       QStringLiteral(" WHERE id = ?"),
                   parameter);
  }
  if (felder) felder_ersetzen(artikel_id, *felder, false);
  con.commit();
}

void Datenbank::artikel_daten_zuruecksetzen(qint64 artikel_id) {
  preisbelege_loeschen(artikel_id, false);
  con.ausfuehren(QStringLiteral("DELETE FROM verlauf WHERE artikel_id = ?"), {artikel_id});
  con.ausfuehren(QStringLiteral("UPDATE artikel SET letzter_preis = NULL, letzte_waehrung = NULL, "
                                "letzter_rohtext = NULL, letzte_pruefung = NULL, vorheriger_preis = NULL, "
                                "letzter_status = 'neu', geaendert = 0 WHERE id = ?"),
                 {artikel_id});
  con.ausfuehren(QStringLiteral("UPDATE feld SET letzter_wert = NULL, letzte_zahl = NULL, vorheriger_wert = NULL, "
                                "vorherige_zahl = NULL, letzter_status = 'neu' WHERE artikel_id = ?"),
                 {artikel_id});
  con.commit();
}

void Datenbank::artikel_loeschen(qint64 artikel_id) {
  preisbelege_loeschen(artikel_id, false);
  con.ausfuehren(QStringLiteral("DELETE FROM verlauf WHERE artikel_id = ?"), {artikel_id});
  con.ausfuehren(QStringLiteral("DELETE FROM feld WHERE artikel_id = ?"), {artikel_id});
  con.ausfuehren(QStringLiteral("DELETE FROM artikel WHERE id = ?"), {artikel_id});
  con.commit();
}

std::vector<Zeile> Datenbank::felder(qint64 artikel_id) {
  return con.abfragen(QStringLiteral("SELECT * FROM feld WHERE artikel_id = ? ORDER BY sortierung, id"),
                      {artikel_id});
}

void Datenbank::felder_ersetzen(qint64 artikel_id, const Feldsatz& liste, bool sofort_sichern) {
  // Fields belong to an existing source; for any other id there is nothing to replace.
  if (con.wert(QStringLiteral("SELECT 1 FROM artikel WHERE id = ?"), {artikel_id}).ist_null()) return;

  const Feldsatz vollstaendig = db::produktbild_ergaenzen(liste);

  // Former rows by (name, selector); of two rows with one pair the later in field order counts.
  std::map<std::pair<QString, QString>, Zeile> vorher;
  for (Zeile& zeile : felder(artikel_id))
    vorher[{zeile.text(QStringLiteral("name")), zeile.text(QStringLiteral("selektor"))}] = std::move(zeile);

  con.ausfuehren(QStringLiteral("DELETE FROM feld WHERE artikel_id = ?"), {artikel_id});

  int position = 0;
  for (const Feld& feld : vollstaendig) {
    const auto gefunden = vorher.find({feld.name, feld.selektor});
    const Zeile* alt = gefunden == vorher.end() ? nullptr : &gefunden->second;
    const QString alt_text = alt ? alt->text(QStringLiteral("selektor_alt")) : QString();

    QString selektor_alt;
    if (feld.selektor_alt) {
      // The same list as before keeps its stored text as it stands (older files may have
      // written it with blanks); a changed list is written compactly.
      selektor_alt = (alt && liste_aus_text(alt_text) == *feld.selektor_alt) ? alt_text
                                                                              : liste_als_text(*feld.selektor_alt);
    } else {
      selektor_alt = alt_text;
    }

    con.ausfuehren(
        QStringLiteral("INSERT INTO feld (artikel_id, name, selektor, selektor_alt, ist_preis, sortierung, "
                       "letzter_wert, letzte_zahl, vorheriger_wert, vorherige_zahl, letzter_status) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, ?)"),
        {artikel_id, feld.name, feld.selektor, selektor_alt, feld.ist_preis ? 1 : 0, position,
         alt ? alt->wert(QStringLiteral("letzter_wert")) : Wert(),
         alt ? alt->wert(QStringLiteral("letzte_zahl")) : Wert(),
         alt ? alt->wert(QStringLiteral("letzter_status")) : Wert(QStringLiteral("neu"))});
    ++position;
  }
  if (sofort_sichern) con.commit();
}

std::map<qint64, std::map<QString, QString>> Datenbank::_felder_kurz(const QStringList& namen) {
  std::map<qint64, std::map<QString, QString>> ergebnis;
  if (namen.isEmpty()) return ergebnis;
  // The names travel as one bound JSON list, so their number never shapes the SQL text.
  Json liste = Json::array();
  for (const QString& name : namen) liste.push_back(texte::nach_utf8(name));
  const std::vector<Zeile> zeilen = con.abfragen(
      QStringLiteral("SELECT artikel_id, name, letzter_wert FROM feld "
                     "WHERE name IN (SELECT value FROM json_each(?)) "
                     "AND letzter_wert IS NOT NULL AND letzter_wert <> '' ORDER BY artikel_id, sortierung, id"),
      {jsontext::kompakt(liste)});
  // Of two fields with one name the later in field order counts. Columns by place, as selected.
  for (const Zeile& zeile : zeilen)
    ergebnis[zeile.wert(0).ganz().value_or(0)][zeile.wert(1).text()] = zeile.wert(2).text();
  return ergebnis;
}

std::vector<Zeile> Datenbank::aktive_quellen_kurz() {
  return con.abfragen(QStringLiteral("SELECT id, url, bereich, browserprofil FROM artikel WHERE aktiv = 1"));
}

QStringList Datenbank::browserprofile_mit_adresse(const QString& teil) {
  QStringList namen;
  for (const Zeile& z :
       con.abfragen(QStringLiteral("SELECT DISTINCT browserprofil FROM artikel WHERE instr(url, ?) > 0"), {teil}))
    namen << z.text(QStringLiteral("browserprofil"));
  return namen;
}

namespace {
const QString OHNE_SICHERES_FELD = QStringLiteral(
    "SELECT id FROM artikel WHERE NOT EXISTS (SELECT 1 FROM feld WHERE feld.artikel_id = artikel.id "
    "AND feld.selektor GLOB '*[!-~]*' AND feld.name NOT GLOB '*[^ -~]*' AND lower(trim(feld.name)) <> 'produktbild')");
}  // namespace

std::set<qint64> Datenbank::quellen_ohne_sicheres_feld() {
  std::set<qint64> ids;
  for (const Zeile& zeile : con.abfragen(OHNE_SICHERES_FELD)) ids.insert(zeile.wert(0).ganz().value_or(0));
  return ids;
}

std::vector<Zeile> Datenbank::felder_ohne_sicheres_feld() {
  return con.abfragen(QStringLiteral("SELECT artikel_id, name, selektor FROM feld WHERE artikel_id IN (") +
                      OHNE_SICHERES_FELD + u')');
}

// Sources (rows of artikel) and their fields (rows of feld): listing, lookup, creation,
// change, reset, deletion, and the replacement of a source's field set.

#include "db.h"

#include "grundlagen/jsontext.h"
#include "grundlagen/texte.h"

#include <array>
#include <cmath>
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

  // A further source of an existing number joins its group's master data.
  if (const std::optional<Stammdaten> gruppe = gruppen_stammdaten(angaben.eigene_nummer)) {
    bezeichnung = gruppe->bezeichnung;
    bereich = gruppe->bereich;
    eigener_preis = gruppe->eigener_preis;
    vk_preisbasis = gruppe->vk_preisbasis;
    mwst_satz = gruppe->mwst_satz;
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
                     "vk_preisbasis, mwst_satz, quell_preisbasis) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
      {texte::trimmen(angaben.eigene_nummer), texte::trimmen(bezeichnung), texte::trimmen(angaben.url),
       angaben.warte_ms, texte::trimmen(bereich), profil, eigener_preis, notiz, texte::trimmen(ean),
       texte::trimmen(marke), texte::trimmen(hersteller_nr), texte::trimmen(inhalt),
       (!faktor || *faktor == 0.0) ? 1.0 : *faktor, texte::trimmen(bild_url), wichtig, vk_preisbasis,
       mwst_satz.value_or(19.0), quell_preisbasis});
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
  // Of two fields with one name the later in field order counts.
  for (const Zeile& zeile : zeilen)
    ergebnis[zeile.ganz(QStringLiteral("artikel_id")).value_or(0)][zeile.text(QStringLiteral("name"))] =
        zeile.text(QStringLiteral("letzter_wert"));
  return ergebnis;
}

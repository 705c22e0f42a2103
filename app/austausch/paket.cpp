// The article package: building, writing and merging. Reading is in paket_lesen.cpp.

#include "paket.h"

#include <QFile>
#include <QSet>
#include <QUrl>

#include <cmath>
#include <map>
#include <set>

#include "dateischreiber.h"
#include "fehler.h"
#include "jsontext.h"
#include "netz.h"
#include "programm.h"
#include "sprache.h"
#include "texte.h"
#include "zeit.h"

using namespace Qt::StringLiterals;

namespace paket {

namespace {

// Evidence records of one source and tiers of one number a package carries and takes.
constexpr int BELEGE_MAX = 1000;
constexpr int STAFFEL_MAX = 100;
// Selling-price rows per number: paket_bauen asks the store for no more, and
// vk_verlauf_uebernehmen takes no more.
constexpr int VK_VERLAUF_MAX = 10000;

std::string u8(const QString& text) { return texte::nach_utf8(text); }
// Asks for the kind first, because get<std::string> throws on anything that is not a string; such
// a value gives the empty text.
QString qs(const Json& wert) { return wert.is_string() ? texte::aus_utf8(wert.get<std::string>()) : QString(); }

// Null stays null instead of becoming "", so the reading side can tell a missing value from an
// empty one.
Json text_oder_null(const Wert& wert) { return wert.ist_null() ? Json(nullptr) : Json(u8(wert.text())); }
Json zahl_oder_null(const Wert& wert) {
  const std::optional<double> zahl = wert.zahl();
  return zahl ? Json(*zahl) : Json(nullptr);
}

// A member of an entry as text, number or flag; anything of another kind counts as missing.
QString text_von(const Json& objekt, const char* schluessel, const QString& standard = {}) {
  const auto it = objekt.find(schluessel);
  if (it == objekt.end() || !it->is_string()) return standard;
  return qs(*it);
}
// Only a real JSON number counts: the text "12.5" is treated as missing, and so is a value that is
// not finite. The callers' clamping and rounding rely on getting a finite number.
std::optional<double> zahl_von(const Json& objekt, const char* schluessel) {
  const auto it = objekt.find(schluessel);
  if (it == objekt.end() || !it->is_number()) return std::nullopt;
  const double zahl = it->get<double>();
  return std::isfinite(zahl) ? std::optional<double>(zahl) : std::nullopt;
}
// Keeps "not given" apart from "false", so that a caller can leave a stored flag alone when the
// package says nothing. A number counts as true unless it is 0.
std::optional<bool> wahr_von(const Json& objekt, const char* schluessel) {
  const auto it = objekt.find(schluessel);
  if (it == objekt.end() || it->is_null()) return std::nullopt;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() != 0.0;
  return std::nullopt;
}
// A text member, null included: nullopt when the key is missing or of another kind.
std::optional<Wert> text_oder_null_von(const Json& objekt, const char* schluessel) {
  const auto it = objekt.find(schluessel);
  if (it == objekt.end()) return std::nullopt;
  if (it->is_null()) return Wert();
  if (it->is_string()) return Wert(qs(*it));
  return std::nullopt;
}
// Three outcomes: nullopt for a missing key or another kind, an empty Wert for null, otherwise the
// number. Most callers here fold the first two together with value_or(Wert()).
std::optional<Wert> zahl_oder_null_von(const Json& objekt, const char* schluessel) {
  const auto it = objekt.find(schluessel);
  if (it == objekt.end()) return std::nullopt;
  if (it->is_null()) return Wert();
  if (const std::optional<double> zahl = zahl_von(objekt, schluessel)) return Wert(*zahl);
  return std::nullopt;
}
// Returns a reference into `objekt`, or to one shared empty array, so callers can loop without
// asking first. The object has to live as long as the result is used.
const Json& liste_von(const Json& objekt, const char* schluessel) {
  static const Json leer = Json::array();
  const auto it = objekt.find(schluessel);
  return it != objekt.end() && it->is_array() ? *it : leer;
}

// The form for shop templates. Other than felder_json it writes "selektor_alt" in any case, as an
// empty array when the field has none; feldsatz_aus reads both forms.
Json feldsatz_json(const Feldsatz& felder) {
  Json liste = Json::array();
  for (const Feld& feld : felder) {
    Json alt = Json::array();
    for (const QString& weg : feld.selektor_alt.value_or(QStringList())) alt.push_back(u8(weg));
    Json objekt = {{"name", u8(feld.name)},
                   {"selektor", u8(feld.selektor)},
                   {"selektor_alt", alt},
                   {"ist_preis", feld.ist_preis}};
    if (feld.wert) objekt["wert"] = u8(*feld.wert);
    liste.push_back(std::move(objekt));
  }
  return liste;
}

// Members that are no objects are dropped, so the result can be shorter than the list and later
// fields move up; feldwerte_uebernehmen has to allow for that. Read values are not taken here.
Feldsatz feldsatz_aus(const Json& liste) {
  Feldsatz felder;
  if (!liste.is_array()) return felder;
  for (const Json& objekt : liste) {
    if (!objekt.is_object()) continue;
    Feld feld;
    feld.name = texte::trimmen(text_von(objekt, "name", u"Preis"_s));
    // Catches a name that is present but blank; the default above covers only a missing one.
    if (feld.name.isEmpty()) feld.name = u"Preis"_s;
    feld.selektor = text_von(objekt, "selektor");
    feld.ist_preis = wahr_von(objekt, "ist_preis").value_or(false);
    const auto alt = objekt.find("selektor_alt");
    // An array that is present is taken even when it is empty; without one the member stays unset.
    // Elements that are not text are left out.
    if (alt != objekt.end() && alt->is_array()) {
      QStringList wege;
      for (const Json& weg : *alt)
        if (weg.is_string()) wege << qs(weg);
      feld.selektor_alt = wege;
    }
    felder.push_back(std::move(feld));
  }
  return felder;
}

// Compares trimmed and in lower case and returns that form: " Netto " gives "netto", while a word
// outside the list gives the default. The allowed words must therefore be written in lower case
// themselves.
QString einer_von(const QString& wert, const QStringList& erlaubt, const QString& standard) {
  const QString klein = texte::klein(texte::trimmen(wert));
  return erlaubt.contains(klein) ? klein : standard;
}

// A shop domain as the store keys templates: a plain lower-case host name.
bool ist_domain(const QString& domain) {
  // Each label begins and ends with a letter or digit: "a-b.c" matches, "-a.b" and "a..b" do not.
  // Capital letters do not match either; nothing is converted here.
  static const QRegularExpression muster(u"^[a-z0-9](?:[a-z0-9-]*[a-z0-9])?(?:\\.[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)*$"_s);
  return domain.size() <= 253 && muster.match(domain).hasMatch();
}

// A missing address, one that is not text and one that is no web address all give nullopt;
// paket_einspielen counts such an entry as skipped.
std::optional<QString> pruefadresse(const Json& eintrag) {
  const QString url = texte::trimmen(text_von(eintrag, "url"));
  if (url.isEmpty() || !netz::web_adresse(url)) return std::nullopt;
  return url;
}

// An address member that only an absolute http(s) address passes; anything else is empty.
QString adresse_von(const Json& objekt, const char* schluessel) {
  const QString url = texte::trimmen(text_von(objekt, schluessel));
  return netz::web_adresse(url) ? url : QString();
}

// A stored time, or null: a text that is no time of the store's form is not taken.
Wert zeit_oder_null(const Json& objekt, const char* schluessel) {
  const QString text = text_von(objekt, schluessel);
  // The text is kept as it came; reading it only decides whether it is taken.
  return zeit::lesen(text) ? Wert(text) : Wert();
}

// " AB-1 " and "ab-1" both give "ab-1". The maps of numbers use this as their key, so it has to be
// applied on entering a number and on looking one up.
QString gruppenschluessel(const QString& nummer) { return texte::klein(texte::trimmen(nummer)); }

// ---- building --------------------------------------------------------------------------------

// The fields of a source in the store's order; with `mit_werten` each carries its read values.
Json felder_json(const std::vector<Zeile>& felder, bool mit_werten) {
  Json liste = Json::array();
  for (const Zeile& feld : felder) {
    Json objekt = {{"name", u8(feld.text(u"name"_s))},
                   {"selektor", u8(feld.text(u"selektor"_s))},
                   {"ist_preis", feld.ganz(u"ist_preis"_s).value_or(0) != 0}};
    const std::optional<QStringList> alt = Feld::aus_zeile(feld).selektor_alt;
    // An empty list is left out altogether, which a reader sees as "no alternatives given".
    if (alt && !alt->isEmpty()) {
      Json wege = Json::array();
      for (const QString& weg : *alt) wege.push_back(u8(weg));
      objekt["selektor_alt"] = std::move(wege);
    }
    if (mit_werten) {
      objekt["letzter_wert"] = text_oder_null(feld.wert(u"letzter_wert"_s));
      objekt["letzte_zahl"] = zahl_oder_null(feld.wert(u"letzte_zahl"_s));
      objekt["vorheriger_wert"] = text_oder_null(Datenbank::_wert(feld, u"vorheriger_wert"_s));
      objekt["vorherige_zahl"] = zahl_oder_null(Datenbank::_wert(feld, u"vorherige_zahl"_s));
      // This key is more than a value: feldwerte_uebernehmen recognises the complete form by its
      // presence in the first field. It must be written even when the status is null.
      objekt["letzter_status"] = text_oder_null(feld.wert(u"letzter_status"_s));
    }
    liste.push_back(std::move(objekt));
  }
  return liste;
}

// The order of the rows is part of the format: verlauf_uebernehmen walks the list from its end and
// cuts a list that is too long at its end.
Json verlauf_json(Datenbank& db, qint64 id) {
  Json verlauf = Json::array();
  for (const Zeile& zeile : db.verlauf(id, VERLAUF_MAX))
    verlauf.push_back({{"zeitpunkt", u8(zeile.text(u"zeitpunkt"_s))},
                       {"preis", zahl_oder_null(zeile.wert(u"preis"_s))},
                       {"waehrung", text_oder_null(zeile.wert(u"waehrung"_s))},
                       {"status", text_oder_null(zeile.wert(u"status"_s))},
                       {"rohtext", text_oder_null(Datenbank::_wert(zeile, u"rohtext"_s))},
                       {"werte_json", text_oder_null(Datenbank::_wert(zeile, u"werte_json"_s))},
                       {"aktion", Datenbank::_wert(zeile, u"aktion"_s).ganz().value_or(0) != 0}});
  return verlauf;
}

// The evidence of a source, newest first, each with its picture as base64 when it has one.
Json belege_json(Datenbank& db, qint64 id) {
  Json belege = Json::array();
  for (const Zeile& zeile : db.preisbelege(id, BELEGE_MAX)) {
    // The picture stays null when there is no path, when the file is too large or when it cannot
    // be opened; the record itself is still exported.
    Json bild(nullptr);
    const QString pfad = db.preisbeleg_bildpfad(zeile);
    QFile datei(pfad);
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (!pfad.isEmpty() && datei.size() <= Datenbank::BELEG_BILD_MAX && datei.open(QIODevice::ReadOnly))
      bild = datei.readAll().toBase64().toStdString();
    belege.push_back({{"zeitpunkt", u8(zeile.text(u"zeitpunkt"_s))},
                      {"alter_preis", zahl_oder_null(zeile.wert(u"alter_preis"_s))},
                      {"neuer_preis", zahl_oder_null(zeile.wert(u"neuer_preis"_s))},
                      {"aenderung_prozent", zahl_oder_null(zeile.wert(u"aenderung_prozent"_s))},
                      {"waehrung", u8(zeile.text(u"waehrung"_s))},
                      {"titel", u8(zeile.text(u"titel"_s))},
                      {"url", u8(zeile.text(u"url"_s))},
                      {"textnachweis", u8(zeile.text(u"textnachweis"_s))},
                      {"bild", std::move(bild)}});
  }
  return belege;
}

// ---- merging ---------------------------------------------------------------------------------

// The read state of a source. A package of the complete form (it names the change mark) gives
// every column; an older one the last price, and the change is judged as a read would judge it.
// The time of the last read is the package's: the import is no read.
bool stand_uebernehmen(Datenbank& db, qint64 id, const Json& e) {
  const std::optional<double> preis = zahl_von(e, "letzter_preis");
  const Wert pruefung = zeit_oder_null(e, "letzte_pruefung");
  if (!preis && pruefung.ist_null()) return false;
  QString status = texte::trimmen(text_von(e, "letzter_status"));
  // Without a status in the package, a price stands for a successful read and no price for a
  // source not read yet.
  if (status.isEmpty()) status = preis ? u"ok"_s : u"neu"_s;
  // These columns are set together, and a member the package lacks becomes null, false or empty.
  // This keeps parts of the stored read from mixing with the package's.
  Werte werte{{u"letzter_preis"_s, preis},
              {u"letzte_waehrung"_s, text_oder_null_von(e, "letzte_waehrung").value_or(Wert())},
              {u"letzte_pruefung"_s, pruefung},
              {u"letzter_status"_s, status},
              {u"letzter_rohtext"_s, text_oder_null_von(e, "letzter_rohtext").value_or(Wert())},
              {u"letzte_aktion"_s, wahr_von(e, "letzte_aktion").value_or(false)},
              {u"letzte_staffel"_s, wahr_von(e, "letzte_staffel").value_or(false)},
              {u"letzter_streichpreis"_s, zahl_oder_null_von(e, "letzter_streichpreis").value_or(Wert())},
              {u"letzter_aktion_text"_s, texte::anfang(text_von(e, "letzter_aktion_text"), 60)}};
  if (e.contains("geaendert")) {
    werte[u"geaendert"_s] = wahr_von(e, "geaendert").value_or(false);
    werte[u"vorheriger_preis"_s] = zahl_oder_null_von(e, "vorheriger_preis").value_or(Wert());
  } else if (preis) {
    // The stored price has to be fetched before quellspalten_setzen below overwrites it;
    // afterwards the new price would be compared with itself.
    const std::optional<Quelle> alt = db.artikel(id);
    const std::optional<double> alter_preis = alt ? alt->zahl(u"letzter_preis"_s) : std::nullopt;
    if (alter_preis && alt->text(u"letzter_status"_s) == u"ok"_s && status == u"ok"_s &&
        std::fabs(*alter_preis - *preis) > db::PREIS_TOLERANZ) {
      // Stored 10.00 and package 12.00, both with status "ok", give a previous price of 10.00 and
      // the change mark. If either read was not "ok", or the prices lie within the tolerance, both
      // columns are left out of the update.
      werte[u"vorheriger_preis"_s] = *alter_preis;
      werte[u"geaendert"_s] = true;
    }
  }
  db.quellspalten_setzen(id, werte);
  return true;
}

// Read values of the fields: from the package's field list, place by place where it carries
// them (the complete form), else by name from `feldwerte` as a read with status "ok".
void feldwerte_uebernehmen(Datenbank& db, qint64 id, const Json& e, bool mit_preis) {
  const Json& liste = liste_von(e, "felder");
  // The first field decides for the whole list.
  const bool vollstaendig = !liste.empty() && liste.front().is_object() && liste.front().contains("letzter_status");
  const std::vector<Zeile> felder = db.felder(id);
  if (vollstaendig) {
    // Going by place keeps two fields of the same name apart, which a lookup by name could not do.
    for (std::size_t i = 0; i < felder.size() && i < liste.size(); ++i) {
      const Json& f = liste[i];
      // feldsatz_aus drops members that are no objects and renames blank ones, so a place in the
      // package need not be the same place in the store. When the names differ, the value is left
      // out rather than given to the wrong field.
      if (!f.is_object() || texte::trimmen(text_von(f, "name")) != felder[i].text(u"name"_s)) continue;
      db.feldstand_setzen(felder[i].ganz(u"id"_s).value_or(0), text_oder_null_von(f, "letzter_wert").value_or(Wert()),
                          zahl_oder_null_von(f, "letzte_zahl").value_or(Wert()),
                          text_oder_null_von(f, "vorheriger_wert").value_or(Wert()),
                          zahl_oder_null_von(f, "vorherige_zahl").value_or(Wert()),
                          text_oder_null_von(f, "letzter_status").value_or(Wert(u"neu"_s)));
    }
    return;
  }
  // By name there is no status of its own to take over, and "ok" would be wrong for a read without
  // a price.
  if (!mit_preis) return;
  const auto feldwerte = e.find("feldwerte");
  if (feldwerte == e.end() || !feldwerte->is_object()) return;
  for (const Zeile& feld : felder) {
    // Fields of the same name all receive the same value here, because an object has one entry per
    // name.
    const auto it = feldwerte->find(u8(feld.text(u"name"_s)));
    if (it == feldwerte->end() || !it->is_object() || it->empty()) continue;
    const auto wert = it->find("wert");
    const std::optional<QString> text =
        wert != it->end() && wert->is_string() ? std::optional<QString>(qs(*wert)) : std::nullopt;
    db.feldwert_speichern(feld.ganz(u"id"_s).value_or(0), text, zahl_von(*it, "zahl"), u"ok"_s);
  }
}

// The history rows, oldest first so that rows of one second keep their order; a package taken
// over twice adds each row once.
void verlauf_uebernehmen(Datenbank& db, qint64 id, const Json& e) {
  const Liste liste(e, "verlauf");
  const Json& verlauf = *liste;
  // The surplus is cut at the end of the list. As the newest row stands first, the oldest rows are
  // the ones that go.
  const std::size_t anzahl = std::min<std::size_t>(verlauf.size(), VERLAUF_MAX);
  // The test comes before the decrement, so three rows are visited as 2, 1, 0, and an empty list
  // ends at once without the unsigned index wrapping round.
  for (std::size_t i = anzahl; i-- > 0;) {
    const Json& zeile = verlauf[i];
    if (!zeile.is_object()) continue;
    const QString zeitpunkt = text_von(zeile, "zeitpunkt");
    if (!zeit::lesen(zeitpunkt)) continue;  // the row requires a time
    const Wert preis = zahl_oder_null_von(zeile, "preis").value_or(Wert());
    const Wert status = text_oder_null_von(zeile, "status").value_or(Wert());
    // Time, price and status together identify a row. Currency, raw text and field values are not
    // compared, so a row that differs only in those counts as present.
    if (db.verlaufszeile_vorhanden(id, zeitpunkt, preis, status)) continue;
    // Field values of the row as the store writes them: a JSON object's text, or nothing.
    Wert werte = text_oder_null_von(zeile, "werte_json").value_or(Wert());
    if (!werte.ist_null()) {
      const std::optional<Json> objekt = jsontext::lesen(werte.text());
      // Unreadable field values are dropped, but the row with its price stays.
      if (!objekt || !objekt->is_object()) werte = Wert();
    }
    // A missing raw text is stored as the empty text, while a missing currency is stored as null.
    db.verlaufszeile_einfuegen(id, zeitpunkt, preis, text_oder_null_von(zeile, "waehrung").value_or(Wert()),
                               text_oder_null_von(zeile, "rohtext").value_or(Wert(QString())), status, werte,
                               wahr_von(zeile, "aktion").value_or(false));
  }
}

// Evidence through the store, which names and limits the pictures as for a read, then dated
// as in the package; oldest first, so the store's limit keeps the newest.
void belege_uebernehmen(Datenbank& db, qint64 id, const Json& e) {
  const Liste liste(e, "belege");
  const Json& belege = *liste;
  // Both limits come from the receiving store's settings, not from the package.
  const int hoechstens = db.einstellung(einstellungstabelle::preisbeleg_max);
  const int speicher_mb = db.einstellung(einstellungstabelle::preisbeleg_speicher_mb);
  const std::size_t anzahl = std::min<std::size_t>(belege.size(), BELEGE_MAX);
  // Backwards as in verlauf_uebernehmen: the last record within the limit goes in first and the
  // newest one last.
  for (std::size_t i = anzahl; i-- > 0;) {
    const Json& b = belege[i];
    if (!b.is_object()) continue;
    const QString zeitpunkt = text_von(b, "zeitpunkt");
    Preisbeleg beleg;
    beleg.alter_preis = zahl_von(b, "alter_preis");
    beleg.neuer_preis = zahl_von(b, "neuer_preis");
    beleg.aenderung_prozent = zahl_von(b, "aenderung_prozent");
    // A record needs its time and all three figures; if one is missing, the whole record is left
    // out. The remaining texts may be empty.
    if (!zeit::lesen(zeitpunkt) || !beleg.alter_preis || !beleg.neuer_preis || !beleg.aenderung_prozent) continue;
    // Here time and new price identify a record, so taking the same package twice stores it once.
    if (db.preisbeleg_vorhanden(id, zeitpunkt, *beleg.neuer_preis)) continue;
    beleg.waehrung = text_von(b, "waehrung");
    beleg.titel = text_von(b, "titel");
    beleg.url = adresse_von(b, "url");
    beleg.text = text_von(b, "textnachweis");
    const QString bild = text_von(b, "bild");
    if (!bild.isEmpty()) {
      // Decoding is strict: one character outside the alphabet rejects the whole picture instead
      // of giving a damaged one. The record is then stored without a picture.
      const auto roh = QByteArray::fromBase64Encoding(bild.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
      // Only what the store writes itself: a JPEG within its size.
      if (roh && roh.decoded.startsWith("\xFF\xD8\xFF") && roh.decoded.size() <= Datenbank::BELEG_BILD_MAX)
        beleg.bild = roh.decoded;
    }
    // preisbeleg_speichern is given no time, so the package's time is set in a second step under
    // the id it returns.
    const qint64 neu = db.preisbeleg_speichern(id, beleg, hoechstens, speicher_mb);
    db.preisbeleg_datieren(neu, zeitpunkt);
  }
}

// Own tiers of the numbers whose master data came from the package.
void staffeln_uebernehmen(Datenbank& db, const Json& daten, const std::map<QString, QString>& nummern) {
  const auto staffeln = daten.find("eigene_staffeln");
  if (staffeln == daten.end() || !staffeln->is_object()) return;
  for (const auto& [nummer_roh, stufen] : staffeln->items()) {
    // Only numbers in `nummern` are looked at. When the package merely added a further source to a
    // known number, that number is not in the map and its own tiers stay as they are.
    const auto nummer = nummern.find(gruppenschluessel(texte::aus_utf8(nummer_roh)));
    if (nummer == nummern.end() || !stufen.is_array() || stufen.empty()) continue;
    std::vector<Staffelstufe> liste;
    for (const Json& stufe : stufen) {
      // Counts the tiers accepted so far, so unusable entries do not use up the limit.
      if (liste.size() >= STAFFEL_MAX) break;
      if (!stufe.is_object()) continue;
      const std::optional<double> menge = zahl_von(stufe, "ab_menge");
      const std::optional<double> preis = zahl_von(stufe, "preis");
      // Quantities must be whole: 10 is taken, 2.5 is not. The bound of 1e12 keeps the value well
      // inside the range of qint64, so the conversion in the next line is exact.
      if (menge && preis && *menge == std::floor(*menge) && std::fabs(*menge) < 1e12)
        liste.push_back({Wert(qint64(*menge)), Wert(*preis)});
    }
    db.eigene_staffel_setzen(nummer->second, liste);
  }
}

// The selling-price history of the numbers taken over, each row once.
void vk_verlauf_uebernehmen(Datenbank& db, const Json& daten, const std::map<QString, QString>& nummern) {
  const auto vk = daten.find("vk_verlauf");
  if (vk == daten.end() || !vk->is_object()) return;
  for (const auto& [nummer_roh, zeilen] : vk->items()) {
    const auto nummer = nummern.find(gruppenschluessel(texte::aus_utf8(nummer_roh)));
    if (nummer == nummern.end() || !zeilen.is_array()) continue;
    int gezaehlt = 0;
    for (const Json& zeile : zeilen) {
      // Entries that are no objects are passed over without being counted. From the 10001st object
      // on, rows are ignored.
      if (!zeile.is_object() || ++gezaehlt > VK_VERLAUF_MAX) continue;
      const QString zeitpunkt = text_von(zeile, "zeitpunkt");
      if (!zeit::lesen(zeitpunkt)) continue;
      const Wert preis = zahl_oder_null_von(zeile, "vk").value_or(Wert());
      const Wert basis = text_oder_null_von(zeile, "basis").value_or(Wert());
      // A row is the same when time, price and basis agree.
      if (db.vk_zeile_vorhanden(nummer->second, zeitpunkt, preis, basis)) continue;
      db.vk_zeile_einfuegen(nummer->second, zeitpunkt, preis, basis);
    }
  }
}

}  // namespace

const QStringList& PAKET_ART_FRUEHER() {
  static const QStringList arten{u"orbintaler-artikelpaket"_s};
  return arten;
}

const QStringList& VORSCHAU_SPALTEN() {
  static const QStringList spalten{u"Nummer"_s, u"Bezeichnung"_s, u"Bereich"_s,
                                   u"Shop"_s,   u"Felder"_s,      u"Status"_s};
  return spalten;
}

// One list for both directions: paket_bauen writes only these keys and paket_einspielen accepts
// only these. A key added here is therefore both given away with a package and overwritten by one.
const QStringList& EINSTELLUNGEN_ERLAUBT() {
  // The waits, the schedule and the look – what the export dialog promises, nothing more.
  namespace e = einstellungstabelle;
  static const QStringList schluessel{
      e::warte_ms.schluessel(),       e::timeout_s.schluessel(),        e::pause_ms.schluessel(),
      e::nachfassen_ms.schluessel(),  e::zeitplan_aktiv.schluessel(),   e::zeitplan_modus.schluessel(),
      e::zeitplan_stunden.schluessel(), e::zeitplan_uhrzeit.schluessel(), e::thema.schluessel(),
      e::listen_zoom.schluessel(),    e::details_sichtbar.schluessel(), e::schrittleiste.schluessel(),
  };
  return schluessel;
}

// Finds the source that an imported entry should update. The shop's domain decides, not the full
// address, so a product page that has moved within the same shop still finds its source. If the
// number has several sources at that shop, the first one is returned.
std::optional<Quelle> gleicher_shop(Datenbank& db, const QString& nummer, const QString& url) {
  const QString shop = db::domain_von(url);
  // The store compares the numbers trimmed and case-insensitively and orders by id.
  for (Quelle& quelle : db.quellen_der_nummer(nummer))
    if (db::domain_von(quelle.text(u"url"_s)) == shop) return std::move(quelle);
  return std::nullopt;
}

// One pass over the sources builds the article entries and collects the shops and numbers that
// occur. Templates, tiers and selling-price history are fetched from those collections afterwards,
// so each appears once even when many sources share a shop or number.
Json paket_bauen(Datenbank& db, const std::vector<Quelle>& artikel_liste, const QString& absender, bool mit_preisen,
                 bool mit_verlauf, bool mit_vorlagen, bool mit_einstellungen) {
  const auto w = [](const Quelle& q, const QString& name, const Wert& standard = {}) {
    return Datenbank::_wert(q, name, standard);
  };
  Json artikel = Json::array();
  std::set<QString> domains;
  std::map<QString, QString> nummern;  // group key → the number as the first source holds it
  for (const Quelle& q : artikel_liste) {
    const qint64 id = q.ganz(u"id"_s).value_or(0);
    const std::vector<Zeile> feldzeilen = db.felder(id);
    Json objekt = {
        {"eigene_nummer", u8(q.text(u"eigene_nummer"_s))},
        {"bezeichnung", u8(w(q, u"bezeichnung"_s).text())},
        {"bereich", u8(w(q, u"bereich"_s).text())},
        {"url", u8(q.text(u"url"_s))},
        {"warte_ms", w(q, u"warte_ms"_s).ganz().value_or(0)},
        {"browserprofil", u8(Datenbank::profil_von(q))},
        {"eigener_preis", zahl_oder_null(w(q, u"eigener_preis"_s))},
        {"vk_preisbasis", u8(w(q, u"vk_preisbasis"_s, u"brutto"_s).text())},
        {"mwst_satz", w(q, u"mwst_satz"_s).zahl().value_or(19.0)},
        {"quell_preisbasis", u8(w(q, u"quell_preisbasis"_s, u"auto"_s).text())},
        {"faktor", w(q, u"faktor"_s).zahl().value_or(1.0)},
        {"wichtig", w(q, u"wichtig"_s).ganz().value_or(0) != 0},
        {"notiz", u8(w(q, u"notiz"_s).text())},
        {"felder", felder_json(feldzeilen, mit_preisen)},
        // The rest of the set-up, after the keys every reader knows.
        {"ean", u8(w(q, u"ean"_s).text())},
        {"marke", u8(w(q, u"marke"_s).text())},
        {"hersteller_nr", u8(w(q, u"hersteller_nr"_s).text())},
        {"inhalt", u8(w(q, u"inhalt"_s).text())},
        {"bild_url", u8(w(q, u"bild_url"_s).text())},
        {"mwst_auto", w(q, u"mwst_auto"_s, 1).ganz().value_or(1) != 0},
        {"aktiv", w(q, u"aktiv"_s, 1).ganz().value_or(1) != 0},
        {"sortierung", w(q, u"sortierung"_s).ganz().value_or(0)},
        {"selektor", u8(w(q, u"selektor"_s).text())},
        {"vorlage_name", u8(w(q, u"vorlage_name"_s).text())},
        {"vorlage_geprueft", u8(w(q, u"vorlage_geprueft"_s).text())},
    };
    // The keys from here on are missing altogether without prices, so the reading side finds
    // neither a price nor a time and leaves its own state alone.
    if (mit_preisen) {
      objekt["letzter_preis"] = zahl_oder_null(w(q, u"letzter_preis"_s));
      objekt["letzte_waehrung"] = text_oder_null(w(q, u"letzte_waehrung"_s));
      objekt["letzte_pruefung"] = text_oder_null(w(q, u"letzte_pruefung"_s));
      objekt["letzter_status"] = u8(w(q, u"letzter_status"_s, u"neu"_s).text());
      // Older readers take the values by name from here.
      Json feldwerte = Json::object();
      // When two fields have the same name, the later one wins here; the list under "felder" still
      // carries both.
      for (const Zeile& feld : feldzeilen)
        feldwerte[u8(feld.text(u"name"_s))] = {{"wert", text_oder_null(feld.wert(u"letzter_wert"_s))},
                                               {"zahl", zahl_oder_null(feld.wert(u"letzte_zahl"_s))}};
      objekt["feldwerte"] = std::move(feldwerte);
      objekt["letzter_rohtext"] = text_oder_null(w(q, u"letzter_rohtext"_s));
      objekt["vorheriger_preis"] = zahl_oder_null(w(q, u"vorheriger_preis"_s));
      // stand_uebernehmen takes the mere presence of this key as the sign of the complete form, so
      // it is written even when it is false.
      objekt["geaendert"] = w(q, u"geaendert"_s).ganz().value_or(0) != 0;
      objekt["letzte_aktion"] = w(q, u"letzte_aktion"_s).ganz().value_or(0) != 0;
      objekt["letzte_staffel"] = w(q, u"letzte_staffel"_s).ganz().value_or(0) != 0;
      objekt["letzter_streichpreis"] = zahl_oder_null(w(q, u"letzter_streichpreis"_s));
      objekt["letzter_aktion_text"] = u8(w(q, u"letzter_aktion_text"_s).text());
    }
    if (mit_verlauf) {
      objekt["verlauf"] = verlauf_json(db, id);
      objekt["belege"] = belege_json(db, id);
    }
    const QString domain = db::domain_von(q.text(u"url"_s));
    if (!domain.isEmpty()) domains.insert(domain);
    const QString nummer = texte::trimmen(q.text(u"eigene_nummer"_s));
    // emplace keeps the first spelling: sources with "AB-1" and then "ab-1" give one entry,
    // "AB-1".
    nummern.emplace(gruppenschluessel(nummer), nummer);
    artikel.push_back(std::move(objekt));
  }

  Json vorlagen = Json::object();
  if (mit_vorlagen) {
    // Only shops of the exported sources are asked, and a shop without a template adds no key.
    for (const QString& domain : domains)
      if (const std::optional<Feldsatz> felder = db.vorlage_holen(domain)) vorlagen[u8(domain)] = feldsatz_json(*felder);
  }
  Json staffeln = Json::object();
  Json vk_verlauf = Json::object();
  for (const auto& [schluessel, nummer] : nummern) {
    Json stufen = Json::array();
    for (const Eigenstufe& stufe : db.eigene_staffel_holen(nummer))
      stufen.push_back({{"ab_menge", stufe.ab_menge}, {"preis", stufe.preis}});
    // A number without tiers is left out, and staffeln_uebernehmen leaves a number it does not
    // find untouched.
    if (!stufen.empty()) staffeln[u8(nummer)] = std::move(stufen);
    // The tiers above are exported in any case; only the selling-price history depends on the
    // choice.
    if (!mit_verlauf) continue;
    Json zeilen = Json::array();
    for (const Zeile& zeile : db.vk_verlauf(nummer, VK_VERLAUF_MAX))
      zeilen.push_back({{"zeitpunkt", u8(zeile.text(u"zeitpunkt"_s))},
                        {"vk", zahl_oder_null(zeile.wert(u"vk"_s))},
                        {"basis", text_oder_null(zeile.wert(u"basis"_s))}});
    if (!zeilen.empty()) vk_verlauf[u8(nummer)] = std::move(zeilen);
  }
  Json einstellungen = Json::object();
  if (mit_einstellungen) {
    for (const Zeile& zeile : db.alle_einstellungen()) {
      const QString schluessel = zeile.text(u"schluessel"_s);
      // The settings are filtered by their key, so a new setting stays out of packages until it is
      // put on the list.
      if (EINSTELLUNGEN_ERLAUBT().contains(schluessel)) einstellungen[u8(schluessel)] = u8(zeile.text(u"wert"_s));
    }
  }
  Json paket{
      {"art", u8(PAKET_ART)},
      {"fassung", PAKET_FASSUNG},
      {"programm", programm::PROGRAMM},
      {"programmfassung", programm::VERSION},
      {"erstellt", u8(zeit::jetzt_text())},
      {"absender", u8(absender)},
      {"artikel", std::move(artikel)},
      {"shop_vorlagen", std::move(vorlagen)},
      {"eigene_staffeln", std::move(staffeln)},
  };
  if (mit_verlauf) paket["vk_verlauf"] = std::move(vk_verlauf);
  paket["einstellungen"] = std::move(einstellungen);
  // Records what was chosen, not what was found, so an empty section can be told from one that was
  // not asked for.
  paket["enthaelt"] = {
      {"preise", mit_preisen}, {"verlauf", mit_verlauf}, {"vorlagen", mit_vorlagen}, {"einstellungen", mit_einstellungen}};
  return paket;
}

// Throws Meldungsfehler when writing fails. With `voll` set the reason is passed through the
// translation, otherwise it is shown as it came.
void paket_schreiben(const QString& pfad, const Json& daten) {
  const dateischreiber::Ergebnis ergebnis = dateischreiber::schreiben(pfad, jsontext::kompakt_utf8(daten));
  if (!ergebnis) throw Meldungsfehler(ergebnis.voll ? sprache::t(ergebnis.grund) : ergebnis.grund);
}

// Articles come first, because they fill `nummern`, which decides whose tiers and selling-price
// history are taken afterwards; templates and settings follow on their own. An entry that cannot
// be used is counted as skipped and does not stop the rest.
Paketbericht paket_einspielen(Datenbank& db, const Json& daten, bool aktualisieren, bool vorlagen_uebernehmen,
                              const std::optional<QString>& profil_ziel, bool fehlende_profile_anlegen,
                              bool einstellungen_uebernehmen, bool preise_uebernehmen) {
  Paketbericht bericht;
  // A working copy that grows with each profile created, so a name used by many articles is
  // created and reported once.
  QStringList bekannt = db.profilnamen();
  // Numbers whose master data come from the package: created here, or overwritten.
  std::map<QString, QString> nummern;

  for (const Json& e : liste_von(daten, "artikel")) {
    if (!e.is_object()) {
      ++bericht.uebersprungen;
      continue;
    }
    const QString nummer = texte::trimmen(text_von(e, "eigene_nummer"));
    const std::optional<QString> url = pruefadresse(e);
    if (nummer.isEmpty() || !url) {
      ++bericht.uebersprungen;
      continue;
    }

    // A target profile given by the caller overrides what the package says for every article.
    QString profil = profil_ziel ? *profil_ziel : texte::trimmen(text_von(e, "browserprofil"));
    if (profil.isEmpty()) profil = u"Standard"_s;
    if (!bekannt.contains(profil)) {
      // If creating the profile is not allowed or does not succeed, the source goes to "Standard",
      // so it never refers to a profile that was not found.
      if (fehlende_profile_anlegen && db.profil_anlegen(profil, u"Aus einem Artikelpaket übernommen"_s).first) {
        bekannt << profil;
        bericht.profile << profil;
      } else {
        profil = u"Standard"_s;
      }
    }

    Feldsatz felder = feldsatz_aus(liste_von(e, "felder"));
    // A source without any usable field gets one price field called "Preis" with an empty
    // selector.
    if (felder.empty()) felder.push_back(Feld{u"Preis"_s, {}, std::nullopt, true, std::nullopt});

    const std::optional<Quelle> vorhanden = gleicher_shop(db, nummer, *url);
    if (vorhanden && !aktualisieren) {
      ++bericht.uebersprungen;
      continue;
    }

    const QString bezeichnung = text_von(e, "bezeichnung");
    const QString bereich = text_von(e, "bereich");
    const QString notiz = text_von(e, "notiz");
    // Limited while still a double and converted afterwards, since a huge number would not fit
    // into an int: 1e12 becomes 600000, -5 becomes 0.
    const int warte_ms = int(std::clamp(zahl_von(e, "warte_ms").value_or(0.0), 0.0, 600000.0));
    const QString vk_basis = einer_von(text_von(e, "vk_preisbasis"), {u"brutto"_s, u"netto"_s}, u"brutto"_s);
    const double mwst = std::clamp(zahl_von(e, "mwst_satz").value_or(19.0), 0.0, 100.0);
    const QString quell_basis =
        einer_von(text_von(e, "quell_preisbasis"), {u"auto"_s, u"netto"_s, u"brutto"_s}, u"auto"_s);
    double faktor = zahl_von(e, "faktor").value_or(1.0);
    // Zero and negative factors fall back to 1, the value that changes nothing.
    if (!(faktor > 0.0)) faktor = 1.0;
    // Stays optional, so an entry that does not mention the priority leaves the stored one
    // unchanged.
    const std::optional<bool> wichtig = wahr_von(e, "wichtig");
    const std::optional<double> eigener_preis = zahl_von(e, "eigener_preis");
    // Master data that older packages lack: only a key the package has changes anything.
    Werte stamm_mehr;
    // A key that is present but holds null or another kind gives the empty text, and so clears the
    // column on an update.
    for (const char* spalte : {"ean", "marke", "hersteller_nr", "inhalt"})
      if (e.contains(spalte)) stamm_mehr[QString::fromLatin1(spalte)] = texte::trimmen(text_von(e, spalte));
    Werte quelle_mehr;
    // Like the text columns, an address that is present but no web address becomes empty and
    // clears the stored one.
    if (e.contains("bild_url")) quelle_mehr[u"bild_url"_s] = adresse_von(e, "bild_url");
    if (const std::optional<bool> aktiv = wahr_von(e, "aktiv")) quelle_mehr[u"aktiv"_s] = *aktiv;
    if (const std::optional<double> sortierung = zahl_von(e, "sortierung"))
      quelle_mehr[u"sortierung"_s] = qint64(std::clamp(*sortierung, -1e9, 1e9));

    qint64 id = 0;
    // True when this package supplies the number's master data: on an update, and for a new source
    // whose number has none yet. That question is asked before the source is created, because
    // afterwards the number would be known in any case.
    bool eigene_gruppe = true;
    if (vorhanden) {
      id = vorhanden->ganz(u"id"_s).value_or(0);
      Werte werte{{u"url"_s, *url},
                  {u"warte_ms"_s, warte_ms},
                  {u"browserprofil"_s, profil},
                  {u"quell_preisbasis"_s, quell_basis},
                  {u"faktor"_s, faktor}};
      werte.insert(quelle_mehr.begin(), quelle_mehr.end());
      db.artikel_aktualisieren(id, felder, werte);
      Werte stamm{{u"bezeichnung"_s, bezeichnung}, {u"bereich"_s, bereich}, {u"notiz"_s, notiz},
                  {u"vk_preisbasis"_s, vk_basis},  {u"mwst_satz"_s, mwst}};
      // A package without an own price, or with null, does not remove the one in the store.
      if (eigener_preis) stamm[u"eigener_preis"_s] = *eigener_preis;
      stamm.insert(stamm_mehr.begin(), stamm_mehr.end());
      // Uses the number as the store spells it, which may differ from the package in case or
      // spaces.
      db.gruppen_stammdaten_teilsetzen(vorhanden->text(u"eigene_nummer"_s), stamm);
      ++bericht.aktualisiert;
    } else {
      // A further source of a known number joins that number's master data.
      eigene_gruppe = !db.gruppen_stammdaten(nummer);
      Quellangaben angaben;
      angaben.eigene_nummer = nummer;
      angaben.bezeichnung = bezeichnung;
      angaben.url = *url;
      angaben.felder = felder;
      angaben.bereich = bereich;
      angaben.notiz = notiz;
      angaben.warte_ms = warte_ms;
      angaben.browserprofil = profil;
      angaben.vk_preisbasis = vk_basis;
      angaben.mwst_satz = mwst;
      angaben.quell_preisbasis = quell_basis;
      angaben.faktor = faktor;
      angaben.wichtig = wichtig.value_or(false);
      angaben.eigener_preis = eigener_preis;
      angaben.ean = text_von(e, "ean");
      angaben.marke = text_von(e, "marke");
      angaben.hersteller_nr = text_von(e, "hersteller_nr");
      angaben.inhalt = text_von(e, "inhalt");
      angaben.bild_url = adresse_von(e, "bild_url");
      id = db.artikel_anlegen(angaben);
      // The picture address already went in with `angaben`. What remains, the active flag and the
      // sort position, needs the update call, which is given no field list here.
      quelle_mehr.erase(u"bild_url"_s);
      if (!quelle_mehr.empty()) db.artikel_aktualisieren(id, std::nullopt, quelle_mehr);
      ++bericht.neu;
    }
    // Applies to the number as a whole, also when the entry only adds a further source to it.
    if (wichtig) db.gruppen_prioritaet_setzen(nummer, *wichtig);
    // Columns of the source that no store operation takes, and the group's rate rule.
    Werte roh;
    for (const char* spalte : {"selektor", "vorlage_name", "vorlage_geprueft"})
      if (e.contains(spalte)) roh[QString::fromLatin1(spalte)] = text_von(e, spalte);
    if (eigene_gruppe) {
      // The number is read back from the store, so later calls use the stored spelling. With
      // several sources of one number, the first entry stays.
      const QString gespeichert = texte::trimmen(db.artikel(id)->text(u"eigene_nummer"_s));
      nummern.emplace(gruppenschluessel(gespeichert), gespeichert);
    }
    // The rate rule belongs to the group: a further source takes it over from the store.
    if (eigene_gruppe)
      if (const std::optional<bool> mwst_auto = wahr_von(e, "mwst_auto")) roh[u"mwst_auto"_s] = *mwst_auto;
    db.quellspalten_setzen(id, roh);

    if (preise_uebernehmen) {
      // Asked separately from stand_uebernehmen, which also accepts an entry that has only a time.
      // Such an entry sets the state but is not counted among those with prices.
      const bool mit_preis = zahl_von(e, "letzter_preis").has_value();
      if (stand_uebernehmen(db, id, e)) feldwerte_uebernehmen(db, id, e, mit_preis);
      if (mit_preis) ++bericht.preise;
      // History and evidence are taken even when the entry had no current state to offer.
      verlauf_uebernehmen(db, id, e);
      belege_uebernehmen(db, id, e);
    }
    // Commits after each article, so a failure further on does not undo the articles already
    // finished.
    db.con.commit();
  }

  // Placed after the loop because several entries may share a number, while its tiers are to be
  // set once.
  staffeln_uebernehmen(db, daten, nummern);
  if (preise_uebernehmen) vk_verlauf_uebernehmen(db, daten, nummern);
  db.con.commit();

  if (vorlagen_uebernehmen) {
    const auto vorlagen = daten.find("shop_vorlagen");
    if (vorlagen != daten.end() && vorlagen->is_object()) {
      for (const auto& [domain_roh, felder] : vorlagen->items()) {
        const QString domain = texte::aus_utf8(domain_roh);
        // The domain is taken only if it already has the required form; it is not corrected, since
        // a changed name could belong to another shop's template.
        if (!ist_domain(domain) || !felder.is_array()) continue;
        db.vorlage_speichern(domain, feldsatz_aus(felder));
        ++bericht.vorlagen;
      }
    }
  }

  if (einstellungen_uebernehmen) {
    const auto einstellungen = daten.find("einstellungen");
    if (einstellungen != daten.end() && einstellungen->is_object()) {
      for (const auto& [schluessel_roh, wert] : einstellungen->items()) {
        const QString schluessel = texte::aus_utf8(schluessel_roh);
        // Mail, folders, backups, consent, version and cached documents never enter this way.
        if (!EINSTELLUNGEN_ERLAUBT().contains(schluessel)) continue;
        // Settings are stored as text: a string is taken as it is, 30 becomes "30" and true
        // becomes "true". Null, lists and objects are passed over and not counted.
        QString text;
        if (wert.is_string())
          text = qs(wert);
        else if (wert.is_number() || wert.is_boolean())
          text = jsontext::kompakt(wert);
        else
          continue;
        db.einstellung_setzen(schluessel, text);
        ++bericht.einstellungen;
      }
    }
  }
  return bericht;
}

// The first two counts are always shown, the others only when they are not zero: 2 new, 0 updated
// and 2 with prices give "2 neu angelegt, 0 aktualisiert, 2 Artikel mit Preisen." Skipped entries
// and created profiles are not part of this text.
QString ergebnis_text(const Paketbericht& b) {
  QStringList teile{u"%1 neu angelegt"_s.arg(b.neu), u"%1 aktualisiert"_s.arg(b.aktualisiert)};
  if (b.vorlagen) teile << u"%1 Shop-Vorlagen übernommen"_s.arg(b.vorlagen);
  if (b.preise) teile << u"%1 Artikel mit Preisen"_s.arg(b.preise);
  if (b.einstellungen) teile << u"%1 Einstellungen"_s.arg(b.einstellungen);
  return teile.join(u", "_s) + u'.';
}

}  // namespace paket

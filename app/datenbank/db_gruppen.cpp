// Article groups: the overview record per own number, the shared master data, bulk price
// settings and small counts. A group is every source whose own number matches after
// trimming and lower-casing; statements compare with SQL's trim and lower, the overview
// groups in C++ with texte.

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numeric>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "db.h"
#include "fehler.h"
#include "jsontext.h"
#include "texte.h"
#include "zeit.h"
#include "steuer.h"

// Turns the rows of the artikel and feld tables into one record per article group and writes
// changes back to whole groups or chosen ids. The overview runs in passes: it assigns each source
// to a group, moves the rows in and builds their price lines, works out the group figures, then
// sorts the groups. The short texts it needs come from a table that the store keeps and rebuilds
// when the connection's state value changes. The writing methods collect assignments and
// parameters side by side, so both lists must grow in the same order, and they commit before
// returning. Where a price history row is written, the old price is read before the update
// replaces it.
bool Preiszeile::operator<(const Preiszeile& b) const {
  const auto links = std::tie(brutto, shop, roh, faktor, basis, quell_basis, aktion, staffel, staffelmenge);
  const auto rechts = std::tie(b.brutto, b.shop, b.roh, b.faktor, b.basis, b.quell_basis, b.aktion, b.staffel,
                               b.staffelmenge);
  if (links < rechts) return true;
  if (rechts < links) return false;
  // The tiers are compared only when all nine fields above are equal. As brutto leads the tuple,
  // the smallest line is the cheapest one, and equal prices are ordered by shop, so the best line
  // does not depend on the order of the sources.
  return std::lexicographical_compare(
      staffeln.begin(), staffeln.end(), b.staffeln.begin(), b.staffeln.end(),
      [](const price_parse::Staffel& x, const price_parse::Staffel& y) {
        return std::tie(x.menge, x.preis) < std::tie(y.menge, y.preis);
      });
}

namespace {

// These four texts are compared with feld.name byte for byte, so changing one here without the
// stored rows makes the overview lose that value.
const QString FELD_SHOPNUMMER = QStringLiteral("Artikelnummer des Händlers");
const QString FELD_VERFUEGBARKEIT = QStringLiteral("Verfügbarkeit");
const QString FELD_STAFFELPREIS = QStringLiteral("Staffelpreis");
const QString FELD_STAFFELMENGE = QStringLiteral("Staffelmenge");

// The shared columns of an own article, in the order they are written.
const std::array<QString, 11> STAMM_SPALTEN = {
    QStringLiteral("bezeichnung"), QStringLiteral("bereich"),       QStringLiteral("eigener_preis"),
    QStringLiteral("vk_preisbasis"), QStringLiteral("mwst_satz"),   QStringLiteral("notiz"),
    QStringLiteral("ean"),         QStringLiteral("marke"),         QStringLiteral("hersteller_nr"),
    QStringLiteral("inhalt"),      QStringLiteral("wichtig")};

// Holds exactly one placeholder and trims and lower-cases it in SQL, so callers bind the number as
// they got it. In the updates it stands at the end, so the number must be the last parameter.
const QString GRUPPE_GLEICH = QStringLiteral("lower(trim(eigene_nummer)) = lower(trim(?))");

// 120 becomes 100 and -5 becomes 0. NaN passes through std::clamp unchanged, so callers have to
// rule it out first.
double geklemmt(double satz) { return std::clamp(satz, 0.0, 100.0); }

// A rate given for writing is "empty" when null or blank text: the automatic rate applies.
bool satz_leer(const Wert& satz) {
  return satz.ist_null() || (satz.art() == Wert::Art::text && texte::ist_leer(satz.text()));
}

// Value ÷ (1 + rate/100); with a divisor of 0 the value itself.
double ohne_steuer(double brutto, double satz) {
  // 119 at 19 percent gives 119 / 1.19 = 100. The divisor is 0 only for a rate of -100.
  const double teiler = 1.0 + satz / 100.0;
  return teiler == 0.0 ? brutto : brutto / teiler;
}

// mwst_auto as stored: missing, null or not a whole number counts as 1.
int mwst_auto_von(const Wert& w) {
  switch (w.art()) {
    case Wert::Art::ganz:
      return static_cast<int>(*w.ganz());
    case Wert::Art::zahl: {
      const double z = *w.zahl();
      // The bound of 1e9 keeps the cast within the range of int. 0.0 gives 0, while 1.5, NaN and
      // infinity give 1 and so the automatic rate.
      return std::isfinite(z) && std::trunc(z) == z && std::fabs(z) < 1e9 ? static_cast<int>(z) : 1;
    }
    case Wert::Art::text: {
      bool ok = false;
      // The text "0" selects the fixed rate just as the number 0 does; blank text and words fail
      // the conversion and count as 1.
      const int n = texte::trimmen(w.text()).toInt(&ok);
      return ok ? n : 1;
    }
    default:
      return 1;
  }
}

// The fixed rate as stored: null counts as 19, blank as 0, a text that is no number as 19.
double fester_satz_von(const Wert& w) {
  if (w.ist_null()) return 19.0;
  if (w.art() == Wert::Art::text && texte::ist_leer(w.text())) return 0.0;
  return w.zahl().value_or(19.0);
}

// The automatic rate per area, looked up once per area within one pass.
class Bereichssaetze {
 public:
  // The area text is the key exactly as stored, so two spellings are looked up separately. Nothing
  // is ever dropped from the table, so an object should live for one pass only, or a changed rate
  // would go unnoticed.
  double satz(const QString& bereich) {
    const auto it = _saetze.constFind(bereich);
    if (it != _saetze.constEnd()) return *it;
    const double satz = steuer::satz_fuer_bereich(bereich);
    _saetze.insert(bereich, satz);
    return satz;
  }

 private:
  QHash<QString, double> _saetze;
};

double mwst_effektiv(const Wert& auto_wert, const Wert& satz_wert, const QString& bereich, Bereichssaetze& saetze) {
  // Only a flag of exactly 0 selects the stored rate; every other value leaves the stored rate
  // unread and asks for the rate of the area.
  if (mwst_auto_von(auto_wert) == 0) return fester_satz_von(satz_wert);
  return saetze.satz(bereich);
}

// Column indexes of the source rows, resolved once per row header. Rows of one query share
// their header, so a whole list is resolved once; a missing column reads as null.
class Quellspalten {
 public:
  // Each value is the position of its column name in the list below, so a new column must go into
  // both at the same place. The last entry, anzahl, has no name in that list and must not be
  // passed to von().
  enum Spalte {
    id, eigene_nummer, bezeichnung, bereich, notiz, inhalt, url, letzter_preis, letzter_status, eigener_preis,
    vk_preisbasis, mwst_satz, mwst_auto, geaendert, wichtig, letzte_aktion, letzte_staffel, faktor,
    quell_preisbasis, anzahl
  };

  // Called once per row before von(); cheap when the header is the one seen last.
  void binden(const Zeile& zeile) { _plaetze.binden(zeile); }
  const Wert& von(const Zeile& zeile, Spalte spalte) const { return _plaetze.von(zeile, spalte); }

 private:
  // In the order of Spalte.
  Spaltenplaetze _plaetze{QStringList{
      QStringLiteral("id"),
      QStringLiteral("eigene_nummer"),
      QStringLiteral("bezeichnung"),
      QStringLiteral("bereich"),
      QStringLiteral("notiz"),
      QStringLiteral("inhalt"),
      QStringLiteral("url"),
      QStringLiteral("letzter_preis"),
      QStringLiteral("letzter_status"),
      QStringLiteral("eigener_preis"),
      QStringLiteral("vk_preisbasis"),
      QStringLiteral("mwst_satz"),
      QStringLiteral("mwst_auto"),
      QStringLiteral("geaendert"),
      QStringLiteral("wichtig"),
      QStringLiteral("letzte_aktion"),
      QStringLiteral("letzte_staffel"),
      QStringLiteral("faktor"),
      QStringLiteral("quell_preisbasis")}};
};

bool wahr(const Wert& w) { return w.ganz().value_or(0) != 0; }

// A value's text; a text value is used in place instead of copied.
class Textwert {
 public:
  explicit Textwert(const Wert& w) {
    // For a text value only its address is kept, so the Wert has to outlive this object. Any other
    // kind is converted into _eigen, and the pointer then refers to that member.
    if (const QString* t = std::get_if<QString>(&w.daten()))
      _text = t;
    else
      _text = &(_eigen = w.text());
  }
  const QString& operator*() const { return *_text; }
  const QString* operator->() const { return _text; }

 private:
  QString _eigen;
  const QString* _text;
};

// The stored basis texts that recur in every row, held once instead of once per row.
const QString& geteilt(const QString& text) {
  static const std::array<QString, 3> haeufig = {QStringLiteral("auto"), QStringLiteral("netto"),
                                                 QStringLiteral("brutto")};
  // The result refers either to one of the static texts or to the argument itself, so it may be
  // used only as long as the argument lives. Copying a static text shares its buffer instead of
  // allocating a new one.
  for (const QString& h : haeufig)
    if (text == h) return h;
  return text;
}

// db::effektive_preisbasis for an address whose shop identity is already known: the overview
// reads each address once instead of once per question.
QString effektive_basis(const QString& basis, const QString& shop) {
  // Text other than "auto" is trimmed and folded before it is compared. A text that is still
  // neither netto nor brutto is treated like "auto", and the shop decides.
  if (basis != QStringLiteral("auto")) {
    const QString b = texte::falten(texte::trimmen(basis));
    if (b == QStringLiteral("netto") || b == QStringLiteral("brutto")) return b;
  }
  return db::NETTO_DOMAINS().contains(shop) ? QStringLiteral("netto") : QStringLiteral("brutto");
}

// A JSON list of the values, bound as one parameter and read with json_each, so a statement
// takes any number of them.
QString json_liste(const QStringList& texte_liste) {
  nlohmann::ordered_json liste = nlohmann::ordered_json::array();
  for (const QString& t : texte_liste) liste.push_back(texte::nach_utf8(t));
  return jsontext::kompakt(liste);
}

// The ids stay JSON numbers, so json_each yields integers that compare directly with the id
// column. A repeated id does no harm inside an IN list.
QString json_liste(const std::vector<qint64>& zahlen) {
  nlohmann::ordered_json liste = nlohmann::ordered_json::array();
  for (qint64 z : zahlen) liste.push_back(z);
  return jsontext::kompakt(liste);
}

// The short fields the overview shows, per source id: of each name the last field in field
// order (sortierung, then id) that has a value. Equal to _felder_kurz of these names.
const std::array<QString, 4> KURZFELDER = {FELD_SHOPNUMMER, FELD_VERFUEGBARKEIT, FELD_STAFFELPREIS,
                                           FELD_STAFFELMENGE};
// The enumerators double as indexes into Kurzfelder and match the numbers 0 to 3 that the CASE
// expression in auswahl() returns. Reordering one of the three means reordering all of them.
enum Kurzfeld { shopnummer, verfuegbarkeit, staffelpreis, staffelmenge };
using Kurzfelder = std::array<QString, 4>;  // in the order of KURZFELDER

}  // namespace

// The overview's short fields of every source; the store keeps one while its content stays.
class Kurzfeldtafel {
 public:
  // Read unsorted, as the engine finds the rows: a name met once for a source needs no order.
  // Where a source has a name twice, its field order decides, read sorted for it alone. With
  // many such sources, or an id that is no whole number, everything is read sorted.
  explicit Kurzfeldtafel(Verbindung& con) : _namen(KURZFELDER.begin(), KURZFELDER.end()) {
    // Up to this many sources with a repeated name are each read again by a query of their own;
    // above it, one sorted read of everything replaces them.
    constexpr std::size_t hoechstens_einzeln = 256;
    const std::vector<Zeile> zeilen = con.abfragen(auswahl(QStringLiteral("artikel_id, ")), _namen);
    _felder.reserve(zeilen.size());
    std::vector<qint64> doppelt;
    for (const Zeile& z : zeilen) {
      const Wert& artikel = z.wert(0);
      // One id that is not a whole number ends the fast path. alles_geordnet() discards what has
      // been collected so far, so the constructor must return at once.
      if (artikel.art() != Wert::Art::ganz) {
        alles_geordnet(con);
        return;
      }
      const qint64 id = std::get<qint64>(artikel.daten());
      Eintrag& e = _felder[id];
      const std::size_t p = platz(z.wert(1));
      // Each name has one bit, for example place 2 has mask 4. A second row for the same place
      // finds its bit set and marks the source; the flag makes sure that the id enters the list
      // once, however many repeats follow.
      if ((e.gesehen & (1u << p)) && !e.doppelt) {
        e.doppelt = true;
        doppelt.push_back(id);
      }
      e.gesehen |= 1u << p;
      // With unsorted rows, a repeated name leaves whichever value came last here. That value is
      // provisional, as marked sources are read again below or by the full sorted read.
      e.werte[p] = z.wert(2).text();
    }
    if (doppelt.size() > hoechstens_einzeln) {
      alles_geordnet(con);
      return;
    }
    // The four names occupy ?1 to ?4, so the id appended to a copy of _namen becomes ?5. This
    // query has no artikel_id column, which moves the place to column 0 and the value to column 1.
    const QString einzeln = auswahl(QString(), QStringLiteral(" AND artikel_id = ?5 ORDER BY sortierung, id"));
    for (const qint64 id : doppelt) {
      Verbindung::Parameter parameter = _namen;
      parameter.emplace_back(id);
      Kurzfelder& werte = _felder[id].werte;
      // The provisional values are cleared first. The rows then arrive in field order and
      // overwrite each other, so the last field with a value wins.
      werte = {};
      for (const Zeile& z : con.abfragen(einzeln, parameter)) werte[platz(z.wert(0))] = z.wert(1).text();
    }
  }

  const Kurzfelder& von(qint64 id) const {
    const auto it = _felder.find(id);
    // A source without any of these fields gets the shared empty entry, so callers need no check.
    // The reference is valid as long as the table lives.
    return it == _felder.end() ? _keine : it->second.werte;
  }

 private:
  struct Eintrag {
    Kurzfelder werte;
    unsigned gesehen = 0;  // one bit per place
    bool doppelt = false;
  };

  // Rows of the four names with a value; the engine gives the place of the name in
  // KURZFELDER, comparing byte for byte as the names compare in C++.
  static QString auswahl(const QString& vorn, const QString& hinten = {}) {
    // vorn is put directly before the CASE expression and must end in a comma when it is not
    // empty. Null and empty values are filtered out here, so a later empty field cannot displace
    // an earlier filled one.
    return QStringLiteral("SELECT ") + vorn +
           QStringLiteral("CASE name COLLATE BINARY WHEN ?1 THEN 0 WHEN ?2 THEN 1 WHEN ?3 THEN 2 WHEN ?4 THEN 3 END "
                          "AS platz, letzter_wert FROM feld "
                          "WHERE platz IS NOT NULL AND letzter_wert IS NOT NULL AND letzter_wert <> ''") +
           hinten;
  }

  // std::get throws when the value is not an integer. The condition that platz is not null in
  // auswahl() keeps rows with other names out, so what arrives is 0 to 3.
  static std::size_t platz(const Wert& w) { return static_cast<std::size_t>(std::get<qint64>(w.daten())); }

  void alles_geordnet(Verbindung& con) {
    // The unsorted pass may have left values behind, and they have to go before the sorted rows
    // are written. Sorting by source and field order lets plain overwriting keep the last value of
    // each name.
    _felder.clear();
    const QString sortiert =
        auswahl(QStringLiteral("artikel_id, "), QStringLiteral(" ORDER BY artikel_id, sortierung, id"));
    for (const Zeile& z : con.abfragen(sortiert, _namen))
      _felder[z.wert(0).ganz().value_or(0)].werte[platz(z.wert(1))] = z.wert(2).text();
  }

  Verbindung::Parameter _namen;
  std::unordered_map<qint64, Eintrag> _felder;
  Kurzfelder _keine;
};

// ---- overview ---------------------------------------------------------------------------

std::vector<Gruppe> Datenbank::gruppen_uebersicht(const std::optional<std::vector<Quelle>>& artikel_liste) {
  if (!artikel_liste) return gruppen_uebersicht(alle_artikel());
  return gruppen_uebersicht(*artikel_liste);
}

std::vector<Gruppe> Datenbank::gruppen_uebersicht(const std::vector<Quelle>& artikel_liste) {
  if (artikel_liste.empty()) return {};
  // The overload below moves the rows out of its list, so the caller's list is copied first. The
  // explicit temporary also selects that overload; passing artikel_liste itself would call this
  // method again without end.
  return gruppen_uebersicht(std::vector<Quelle>(artikel_liste));
}

std::vector<Gruppe> Datenbank::gruppen_uebersicht(std::vector<Quelle>&& artikel_liste) {
  std::vector<Quelle> quellen = std::move(artikel_liste);
  if (quellen.empty()) return {};

  // The state is read before the table is built, so a change that happens during the build differs
  // from the stored state and causes a rebuild on the next call.
  const Verbindung::Stand stand = con.stand();
  if (!_kurzfelder || _kurzfelder_stand != stand) {
    // Dropping the old table first frees it before the new one is read. If reading throws, the
    // pointer stays empty and the next call tries again instead of using old content.
    _kurzfelder.reset();
    _kurzfelder = std::make_shared<const Kurzfeldtafel>(con);
    _kurzfelder_stand = stand;
  }
  // This second owner keeps the table alive for the references taken from it below, even if the
  // member is replaced meanwhile.
  const std::shared_ptr<const Kurzfeldtafel> gehalten = _kurzfelder;
  const Kurzfeldtafel& kurz = *gehalten;

  Quellspalten sp;
  Bereichssaetze bereichssaetze;
  db::Shopkennungen shops;

  // First each source's group, so that every list of a group is made in its size at once.
  std::vector<Gruppe> gruppen;
  std::vector<QString> sortierschluessel;  // per group: its first number, lower-cased
  // Holds for each source the index of its group, so the second pass can go straight to the group
  // without making the keys again.
  std::vector<std::size_t> gruppe_von(quellen.size());
  {
    QString letzte_nummer, schluessel;
    QHash<QString, std::size_t> nach_schluessel;
    std::vector<QString> erste_nummer;
    std::vector<std::size_t> groesse;
    for (std::size_t n = 0; n < quellen.size(); ++n) {
      const Quelle& q = quellen[n];
      sp.binden(q);
      const Textwert nummer(sp.von(q, Quellspalten::eigene_nummer));
      // Sources of one number usually stand together; the key is made once for them.
      bool ungetrimmt = false;
      // The raw number is compared, so "A1" followed by " A1" makes the key again, but both give
      // "a1" and land in one group.
      if (n == 0 || *nummer != letzte_nummer) {
        const QString getrimmt = texte::trimmen(*nummer);
        ungetrimmt = getrimmt.size() != nummer->size();
        schluessel = texte::klein(getrimmt);
        letzte_nummer = *nummer;
      }
      // A key carried over from the row before is always found, so a group is created only in a
      // turn that has just set ungetrimmt for its number. If " B1" comes first, the group key is
      // "b1" but the sort key is " b1", which places the group ahead of "a1".
      auto it = nach_schluessel.constFind(schluessel);
      if (it == nach_schluessel.constEnd()) {
        it = nach_schluessel.insert(schluessel, erste_nummer.size());
        erste_nummer.push_back(*nummer);
        groesse.push_back(0);
        // A number without blanks around it lower-cases to its group key.
        sortierschluessel.push_back(ungetrimmt ? texte::klein(*nummer) : schluessel);
      }
      gruppe_von[n] = *it;
      ++groesse[*it];
    }
    // The number of groups is final from here on, so the references into this vector taken in the
    // next passes stay valid.
    gruppen.resize(erste_nummer.size());
    for (std::size_t i = 0; i < gruppen.size(); ++i) {
      Gruppe& g = gruppen[i];
      g.eigene_nummer = std::move(erste_nummer[i]);
      g.quellen.reserve(groesse[i]);
      g.ids.reserve(groesse[i]);
      g.preise.reserve(groesse[i]);
      g.preise_letzte.reserve(groesse[i]);
    }
  }

  // The first source with a non-empty text supplies it, and later sources cannot replace it. The
  // order of the incoming list therefore decides what a group shows.
  const auto fuellen = [](QString& ziel, const Wert& w) {
    if (ziel.isEmpty()) ziel = w.text();
  };

  for (std::size_t n = 0; n < quellen.size(); ++n) {
    const Quelle& q = quellen[n];
    sp.binden(q);
    Gruppe& g = gruppen[gruppe_von[n]];

    // The id has to be read before the row is moved away in the next step. After that q is a
    // moved-from row, and everything further is read through zeile. The columns bound above still
    // apply, as the row is the same one in a new place.
    const qint64 id = sp.von(q, Quellspalten::id).ganz().value_or(0);
    g.quellen.push_back(std::move(quellen[n]));
    const Quelle& zeile = g.quellen.back();
    g.ids.push_back(id);

    const Kurzfelder& felder = kurz.von(id);

    fuellen(g.bezeichnung, sp.von(zeile, Quellspalten::bezeichnung));
    fuellen(g.bereich, sp.von(zeile, Quellspalten::bereich));
    fuellen(g.notiz, sp.von(zeile, Quellspalten::notiz));
    fuellen(g.gebinde, sp.von(zeile, Quellspalten::inhalt));
    if (g.shopnummer.isEmpty()) g.shopnummer = felder[Kurzfeld::shopnummer];
    if (g.verfuegbarkeit.isEmpty()) g.verfuegbarkeit = felder[Kurzfeld::verfuegbarkeit];

    // Until a source with an own price fixes them, each source sets price, basis and rate.
    if (!g.eigener_preis) {
      g.eigener_preis = sp.von(zeile, Quellspalten::eigener_preis).zahl();
      const Wert& basis = sp.von(zeile, Quellspalten::vk_preisbasis);
      g.vk_preisbasis = basis.ist_null() ? QStringLiteral("brutto") : basis.text();
      g.mwst_satz = mwst_effektiv(sp.von(zeile, Quellspalten::mwst_auto), sp.von(zeile, Quellspalten::mwst_satz),
                                  sp.von(zeile, Quellspalten::bereich).text(), bereichssaetze);
    }
    if (wahr(sp.von(zeile, Quellspalten::geaendert))) g.geaendert = true;
    if (wahr(sp.von(zeile, Quellspalten::wichtig))) g.wichtig = true;

    // The price: the last one, or the cheapest tier when that is lower.
    std::optional<double> preis = sp.von(zeile, Quellspalten::letzter_preis).zahl();
    price_parse::Staffeln staffeln;
    bool staffel_genutzt = false;
    QString staffelmenge;
    const QString& staffelpreis_text = felder[Kurzfeld::staffelpreis];
    if (!staffelpreis_text.isEmpty()) {
      const QString& staffelmenge_text = felder[Kurzfeld::staffelmenge];
      staffeln = price_parse::staffeln_aus_text(staffelpreis_text, staffelmenge_text);
      if (!staffeln.empty()) {
        // With a last price of 12.00 and tiers of 11.50 from 10 and 9.90 from 50, the price
        // becomes 9.90 and the quantity "50". Of equally cheap tiers the first is taken.
        const auto guenstigste = std::min_element(
            staffeln.begin(), staffeln.end(),
            [](const price_parse::Staffel& a, const price_parse::Staffel& b) { return a.preis < b.preis; });
        // A tier must be above zero and strictly lower than the last price to replace it. Without
        // a last price any positive tier will do. Tiers that do not win stay in staffeln and are
        // still passed on with the line.
        if (guenstigste->preis > 0 && (!preis || guenstigste->preis < *preis)) {
          preis = guenstigste->preis;
          staffel_genutzt = true;
          staffelmenge = guenstigste->menge;
        }
      } else {
        // When the text yields no tiers, it is read as one single price. It is kept as a tier only
        // if it wins; otherwise staffeln stays empty.
        const auto fund = price_parse::find_price(staffelpreis_text);
        if (fund.betrag && *fund.betrag > 0 && (!preis || *fund.betrag < *preis)) {
          preis = *fund.betrag;
          staffel_genutzt = true;
          staffelmenge = texte::trimmen(staffelmenge_text);
          staffeln = {price_parse::Staffel{staffelmenge, *fund.betrag}};
        }
      }
    }
    // A source without a price still counts among the group's sources and ids, but it gets no
    // price line and no entry in _quell_werte.
    if (!preis) continue;

    const double faktor_roh = sp.von(zeile, Quellspalten::faktor).zahl().value_or(0.0);
    // A missing factor and a stored 0 both count as 1, so neither turns the price into zero. A
    // factor of 0.5 makes a gross price of 10.00 count as 5.00.
    const double faktor = faktor_roh == 0.0 ? 1.0 : faktor_roh;
    const Wert& quell_basis_wert = sp.von(zeile, Quellspalten::quell_preisbasis);
    const QString quell_basis =
        quell_basis_wert.ist_null() ? QStringLiteral("auto") : geteilt(*Textwert(quell_basis_wert));
    const QString shop = shops.von(*Textwert(sp.von(zeile, Quellspalten::url)));
    // The rate used for the conversion that follows is the group's rate as it stands at this
    // source: this row's own until an own price has been found, the fixed one after that.
    const QString basis = effektive_basis(quell_basis, shop);
    // A gross price stays as it is.
    const double brutto = basis == QLatin1String("brutto")
                              ? *preis * faktor
                              : db::preis_als_brutto(*preis * faktor, basis, Wert(g.mwst_satz)).value_or(0.0);

    Preiszeile linie;
    linie.brutto = brutto;
    linie.shop = shop;
    linie.roh = *preis;
    linie.faktor = faktor;
    linie.basis = basis;
    linie.quell_basis = quell_basis;
    // The aktion flag is dropped as soon as the price comes from a tier, so no line carries both
    // flags.
    linie.aktion = wahr(sp.von(zeile, Quellspalten::letzte_aktion)) && !staffel_genutzt;
    linie.staffel = staffel_genutzt;
    linie.staffelmenge = staffel_genutzt ? staffelmenge : QString();
    linie.staffeln = staffeln;

    Quellwerte werte;
    werte.brutto = brutto;
    werte.netto = ohne_steuer(brutto, g.mwst_satz);
    werte.staffel = staffel_genutzt;
    // Differs from staffel: it is also true when tiers exist but did not set the price, or when
    // the row itself is marked with letzte_staffel.
    werte.hat_staffel = !staffeln.empty() || wahr(sp.von(zeile, Quellspalten::letzte_staffel));
    werte.staffelmenge = linie.staffelmenge;
    werte.staffeln = staffeln;
    werte.aktion = linie.aktion;
    g._quell_werte[id] = std::move(werte);

    // A price whose last status is "ok" goes into both lists, all others only into preise_letzte.
    // The copy has to come first because the next line moves linie away.
    if (*Textwert(sp.von(zeile, Quellspalten::letzter_status)) == QLatin1String("ok")) g.preise.push_back(linie);
    g.preise_letzte.push_back(std::move(linie));
  }

  for (Gruppe& g : gruppen) {
    g.anzahl_quellen = static_cast<int>(g.quellen.size());
    g.mit_preis = static_cast<int>(g.preise.size());
    g.mit_letztem_preis = static_cast<int>(g.preise_letzte.size());
    // Means that not one source has status "ok" while an earlier price is known. In that case the
    // figures below are worked out from those earlier prices.
    g.preis_veraltet = g.preise.empty() && !g.preise_letzte.empty();

    // The figures use a sorted view; the stored lists keep the source order.
    const std::vector<Preiszeile>& basis = g.preise.empty() ? g.preise_letzte : g.preise;
    std::vector<const Preiszeile*> linien;
    linien.reserve(basis.size());
    for (const Preiszeile& l : basis) linien.push_back(&l);
    std::sort(linien.begin(), linien.end(), [](const Preiszeile* a, const Preiszeile* b) { return *a < *b; });

    // Must stand before the check for empty lines, so that a group without any shop price still
    // gets its own gross price. The price figures of such a group keep their initial values.
    g.eigener_preis_brutto = db::preis_als_brutto(g.eigener_preis, g.vk_preisbasis, Wert(g.mwst_satz));
    if (linien.empty()) continue;

    const Preiszeile& beste = *linien.front();
    const double niedrig = beste.brutto;
    const double hoch = linien.back()->brutto;
    g.bester_preis = niedrig;
    g.bester_shop = beste.shop;
    g.hoechster_preis = hoch;
    g.spanne = hoch - niedrig;
    g.bester_netto = ohne_steuer(niedrig, g.mwst_satz);
    g.hoechster_netto = ohne_steuer(hoch, g.mwst_satz);
    g.bester_aktion = beste.aktion;
    g.bester_staffel = beste.staffel;
    if (beste.staffel) {
      g.beste_staffelmenge = beste.staffelmenge;
      g.beste_staffeln = beste.staffeln;
    }
    // The flags cover every line the figures are based on, not just the best one.
    for (const Preiszeile* l : linien) {
      if (l->aktion) g.aktion_irgendwo = true;
      if (std::fabs(l->faktor - 1.0) > db::PREIS_TOLERANZ) g.umgerechnet = true;
      if (l->basis == QStringLiteral("netto")) g.steuer_umgerechnet = true;
    }

    if (g.eigener_preis_brutto) {
      const double eigen = *g.eigener_preis_brutto;
      g.abstand = eigen - niedrig;
      // An own price of 12.00 against a best price of 10.00 gives a distance of 2.00 and 20
      // percent. With a best price of 0 the percentage stays unset, as it would divide by zero.
      if (niedrig != 0.0) g.abstand_prozent = (eigen - niedrig) / niedrig * 100.0;
      // Only shops cheaper by more than half a cent push the own price down.
      int guenstiger = 0;
      for (const Preiszeile* l : linien)
        if (eigen - l->brutto > 0.005) ++guenstiger;
      // With an own price of 10.00 and shops at 9.99, 9.996 and 11.00, only 9.99 is cheaper by
      // more than 0.005, so the position is 2.
      g.position = 1 + guenstiger;
    }
  }

  // Sorted by the lower-cased own number; equal keys keep their first-seen order.
  std::vector<std::size_t> folge(gruppen.size());
  // Group indexes are sorted instead of the groups themselves, as sortierschluessel is addressed
  // by the original index and would no longer fit once groups had moved.
  std::iota(folge.begin(), folge.end(), std::size_t{0});
  std::stable_sort(folge.begin(), folge.end(), [&sortierschluessel](std::size_t a, std::size_t b) {
    return sortierschluessel[a] < sortierschluessel[b];
  });
  // Place i takes group folge[i]; each cycle of the order moves its groups once.
  for (std::size_t anfang = 0; anfang < folge.size(); ++anfang) {
    if (folge[anfang] == anfang) continue;
    // The place at the start of a cycle is overwritten first, so its group is held aside until the
    // cycle closes. With folge {2, 0, 1}, place 0 takes group 2, place 2 takes group 1, and place
    // 1 receives the group held aside.
    Gruppe mitgenommen = std::move(gruppen[anfang]);
    std::size_t ziel = anfang;
    for (;;) {
      const std::size_t von = folge[ziel];
      // Marks the place as done so that the outer loop skips it later. The source index must be
      // read before this, because the mark overwrites it.
      folge[ziel] = ziel;
      if (von == anfang) {
        gruppen[ziel] = std::move(mitgenommen);
        break;
      }
      gruppen[ziel] = std::move(gruppen[von]);
      ziel = von;
    }
  }
  return gruppen;
}

double Datenbank::_mwst_effektiv(const Zeile& eintrag) {
  Bereichssaetze saetze;
  return mwst_effektiv(_wert(eintrag, QStringLiteral("mwst_auto")), _wert(eintrag, QStringLiteral("mwst_satz")),
                       _wert(eintrag, QStringLiteral("bereich")).text(), saetze);
}

double Datenbank::_mwst_effektiv(const Stammdaten& eintrag) {
  // Works on the flag and rate already read into the record, so the fixed rate is returned as it
  // stands there, without the treatment of null and blank that stored rows get.
  if (eintrag.mwst_auto == 0) return eintrag.mwst_satz;
  return steuer::satz_fuer_bereich(eintrag.bereich);
}

// ---- master data ------------------------------------------------------------------------

std::optional<Stammdaten> Datenbank::gruppen_stammdaten(const QString& eigene_nummer) {
  const std::vector<Quelle> quellen = quellen_der_nummer(eigene_nummer);
  if (quellen.empty()) return std::nullopt;

  // Number, price basis, rate and flag come from the first source alone, even when other sources
  // of the group differ. The remaining fields are gathered over all sources below.
  const Quelle& erste = quellen.front();
  Stammdaten s;
  s.eigene_nummer = _wert(erste, QStringLiteral("eigene_nummer")).text();
  const Wert basis = _wert(erste, QStringLiteral("vk_preisbasis"));
  s.vk_preisbasis = basis.ist_null() ? QStringLiteral("brutto") : basis.text();
  s.mwst_satz = _wert(erste, QStringLiteral("mwst_satz")).zahl().value_or(19.0);
  s.mwst_auto = static_cast<int>(_wert(erste, QStringLiteral("mwst_auto")).ganz().value_or(1));

  const std::array<std::pair<QString, QString*>, 8> texte_felder = {{
      {QStringLiteral("bezeichnung"), &s.bezeichnung},
      {QStringLiteral("bereich"), &s.bereich},
      {QStringLiteral("notiz"), &s.notiz},
      {QStringLiteral("ean"), &s.ean},
      {QStringLiteral("marke"), &s.marke},
      {QStringLiteral("hersteller_nr"), &s.hersteller_nr},
      {QStringLiteral("inhalt"), &s.inhalt},
      {QStringLiteral("bild_url"), &s.bild_url},
  }};
  for (const Quelle& q : quellen) {
    // Each text is taken from the first source that has one, so the texts of a record can stem
    // from different sources. The own price follows the same rule, while one marked source is
    // enough for wichtig.
    for (const auto& [spalte, ziel] : texte_felder)
      if (ziel->isEmpty()) *ziel = _wert(q, spalte).text();
    if (!s.eigener_preis) s.eigener_preis = _wert(q, QStringLiteral("eigener_preis")).zahl();
    if (wahr(_wert(q, QStringLiteral("wichtig")))) s.wichtig = true;
    s.ids.push_back(_wert(q, QStringLiteral("id")).ganz().value_or(0));
  }
  std::sort(s.ids.begin(), s.ids.end());
  return s;
}

qint64 Datenbank::gruppen_stammdaten_setzen(const QString& alte_nummer, const Werte& werte) {
  // A key missing from werte yields an empty Wert, and every shared column is written below.
  // Callers must therefore pass the complete set, or the columns left out lose their content;
  // gruppen_stammdaten_teilsetzen is the method for single columns.
  const auto gegeben = [&werte](const QString& schluessel) {
    const auto it = werte.find(schluessel);
    return it == werte.end() ? Wert() : it->second;
  };

  const QString neue_nummer = texte::trimmen(gegeben(QStringLiteral("eigene_nummer")).text());
  if (neue_nummer.isEmpty())
    throw Meldungsfehler(QStringLiteral("Die eigene Artikelnummer darf nicht leer sein."));
  // A number is taken only if it belongs to a different group. Without the second condition,
  // saving with an unchanged number, or changing just "a1" to "A1", would be refused because the
  // group finds itself.
  const bool vergeben = con.eine(QStringLiteral("SELECT 1 FROM artikel WHERE lower(trim(eigene_nummer)) = lower(?) "
                                                "AND lower(trim(eigene_nummer)) <> lower(trim(?)) LIMIT 1"),
                                 {neue_nummer, alte_nummer})
                            .has_value();
  if (vergeben) throw Meldungsfehler(QStringLiteral("Diese Artikelnummer wird bereits verwendet."));

  // A rate written here is the group's fixed rate; an empty one hands it back to the area.
  const Wert satz = gegeben(QStringLiteral("mwst_satz"));
  QStringList zuweisungen{QStringLiteral("eigene_nummer = ?")};
  // The parameters follow the placeholders: the new number, the eleven shared columns, mwst_auto
  // and finally the old number for the WHERE clause. The old number is needed there because the
  // rows still carry it when they are searched.
  Verbindung::Parameter parameter{neue_nummer};
  for (const QString& spalte : STAMM_SPALTEN) {
    zuweisungen << spalte + QStringLiteral(" = ?");
    parameter.push_back(gegeben(spalte));
  }
  zuweisungen << QStringLiteral("mwst_auto = ?");
  parameter.push_back(satz_leer(satz) ? 1 : 0);
  parameter.push_back(alte_nummer);

  const qint64 geaendert = con.ausfuehren(
      QStringLiteral("UPDATE artikel SET ") + zuweisungen.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
          GRUPPE_GLEICH,
      parameter);
  con.commit();
  return geaendert;
}

qint64 Datenbank::gruppen_stammdaten_teilsetzen(const QString& eigene_nummer, const Werte& werte) {
  QStringList zuweisungen;
  Verbindung::Parameter parameter;
  for (const QString& spalte : STAMM_SPALTEN) {
    const auto it = werte.find(spalte);
    // A column not named in werte gets neither an assignment nor a parameter, so its stored value
    // remains.
    if (it == werte.end()) continue;
    Wert wert = it->second;
    if (spalte == QStringLiteral("vk_preisbasis")) {
      const QString basis = wert.text();
      // Anything but the exact text "netto" is written as brutto, including null and other
      // spellings.
      wert = basis == QStringLiteral("netto") ? Wert(basis) : Wert(QStringLiteral("brutto"));
    } else if (spalte == QStringLiteral("mwst_satz")) {
      if (satz_leer(wert)) {
        // An empty rate clears the stored one and switches the flag to automatic in the same
        // statement, so the two cannot contradict each other. Here and below, the flag and its
        // parameter are added before the rate and its parameter, which keeps the placeholders in
        // step.
        wert = Wert();
        zuweisungen << QStringLiteral("mwst_auto = ?");
        parameter.push_back(1);
      } else if (const auto z = wert.zahl(); z && !std::isnan(*z)) {
        // A rate of 120 is stored as 100, and the flag becomes 0 so that this fixed rate takes
        // effect.
        wert = Wert(geklemmt(*z));
        zuweisungen << QStringLiteral("mwst_auto = ?");
        parameter.push_back(0);
      } else {
        continue;  // not a number: left as it is
      }
    }
    zuweisungen << spalte + QStringLiteral(" = ?");
    parameter.push_back(wert);
  }
  if (zuweisungen.isEmpty()) return 0;

  if (const auto it = werte.find(QStringLiteral("eigener_preis")); it != werte.end()) {
    if (const auto neu = it->second.zahl()) {
      // The old price has to be fetched before the update below replaces it. Of several sources
      // with a price, the one with the lowest id speaks for the group.
      const auto vorher = con.eine(QStringLiteral("SELECT eigener_preis, vk_preisbasis FROM artikel WHERE ") +
                                       GRUPPE_GLEICH + QStringLiteral(" AND eigener_preis IS NOT NULL ORDER BY id LIMIT 1"),
                                   {eigene_nummer});
      if (vorher) {
        const auto alt = vorher->zahl(QStringLiteral("eigener_preis"));
        // A difference within the tolerance counts as no change and leaves no history row. The
        // same goes for removing a price, since the code gets here only with a new number.
        if (alt && std::fabs(*alt - *neu) > db::PREIS_TOLERANZ)
          con.ausfuehren(QStringLiteral("INSERT INTO vk_verlauf (eigene_nummer, zeitpunkt, vk, basis) VALUES (?, ?, ?, ?)"),
                         {eigene_nummer, zeit::jetzt_text(), *alt, vorher->wert(QStringLiteral("vk_preisbasis"))});
      }
    }
  }

  parameter.push_back(eigene_nummer);
  const qint64 geaendert = con.ausfuehren(QStringLiteral("UPDATE artikel SET ") +
                                              zuweisungen.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                                              GRUPPE_GLEICH,
                                          parameter);
  con.commit();
  return geaendert;
}

// ---- bulk price settings ----------------------------------------------------------------

Preisangabenauswahl Datenbank::preisangaben_auswahl(const std::vector<qint64>& artikel_ids) {
  Preisangabenauswahl auswahl;
  if (artikel_ids.empty()) return auswahl;
  const QSet<qint64> gewaehlt(artikel_ids.begin(), artikel_ids.end());
  const std::vector<Quelle> alle = alle_artikel();

  const auto schluessel_von = [](const Quelle& q) {
    // The second loop uses the same key, so both loops agree on which sources belong together.
    return texte::falten(texte::trimmen(_wert(q, QStringLiteral("eigene_nummer")).text()));
  };
  QSet<QString> gruppen;
  for (const Quelle& q : alle) {
    if (!gewaehlt.contains(_wert(q, QStringLiteral("id")).ganz().value_or(0))) continue;
    const QString schluessel = schluessel_von(q);
    // Articles without a number are left out; otherwise choosing one would pull in every other
    // article without a number.
    if (!schluessel.isEmpty()) gruppen.insert(schluessel);
  }
  if (gruppen.isEmpty()) return auswahl;

  QSet<QString> gesehen;
  bool erste = true;
  bool basis_gleich = true, satz_gleich = true, quell_gleich = true;
  QString basis, quell;
  double satz = 19.0;
  // Goes over all sources again, so the result also holds sources that were not chosen but share a
  // group with one that was.
  for (const Quelle& q : alle) {
    const QString schluessel = schluessel_von(q);
    if (!gruppen.contains(schluessel)) continue;
    if (!gesehen.contains(schluessel)) {
      gesehen.insert(schluessel);
      // The number is kept in the spelling of the group's first source, once per group.
      auswahl.nummern << _wert(q, QStringLiteral("eigene_nummer")).text();
    }
    auswahl.ids.push_back(_wert(q, QStringLiteral("id")).ganz().value_or(0));

    const QString b = _wert(q, QStringLiteral("vk_preisbasis"), QStringLiteral("brutto")).text();
    const double s = _wert(q, QStringLiteral("mwst_satz"), 19.0).zahl().value_or(19.0);
    const QString qb = _wert(q, QStringLiteral("quell_preisbasis"), QStringLiteral("auto")).text();
    // The first source only sets the values to compare with. From the second on, a single
    // difference clears the flag for good: rates of 19, 19 and 7 leave mwst_satz unset, while a
    // common basis is still reported.
    if (erste) {
      basis = b, satz = s, quell = qb;
      erste = false;
      continue;
    }
    basis_gleich = basis_gleich && b == basis;
    satz_gleich = satz_gleich && s == satz;
    quell_gleich = quell_gleich && qb == quell;
  }
  if (basis_gleich) auswahl.vk_preisbasis = basis;
  if (satz_gleich) auswahl.mwst_satz = satz;
  if (quell_gleich) auswahl.quell_preisbasis = quell;
  return auswahl;
}

qint64 Datenbank::preisangaben_gruppen_setzen(const QStringList& eigene_nummern,
                                              const std::optional<QString>& vk_preisbasis,
                                              const std::optional<double>& mwst_satz,
                                              const std::optional<QString>& quell_preisbasis) {
  // NaN would pass through the clamping below, so it is refused before any statement runs.
  if (mwst_satz && std::isnan(*mwst_satz))
    throw std::invalid_argument("preisangaben_gruppen_setzen: Steuersatz ist keine Zahl");

  // A blank number would match every article whose number is blank, so such entries are removed
  // before the update.
  QStringList nummern;
  for (const QString& n : eigene_nummern)
    if (!texte::ist_leer(n)) nummern << n;

  QStringList zuweisungen;
  Verbindung::Parameter parameter;
  // A text other than netto or brutto is skipped without an error, and the remaining settings are
  // still written. If nothing usable is left, the method returns 0 without running a statement.
  if (vk_preisbasis && (*vk_preisbasis == QStringLiteral("netto") || *vk_preisbasis == QStringLiteral("brutto"))) {
    zuweisungen << QStringLiteral("vk_preisbasis = ?");
    parameter.push_back(*vk_preisbasis);
  }
  if (mwst_satz) {
    // The rate set for the groups is their fixed rate from now on.
    zuweisungen << QStringLiteral("mwst_satz = ?") << QStringLiteral("mwst_auto = 0");
    parameter.push_back(geklemmt(*mwst_satz));
  }
  if (quell_preisbasis && (*quell_preisbasis == QStringLiteral("auto") || *quell_preisbasis == QStringLiteral("netto") ||
                           *quell_preisbasis == QStringLiteral("brutto"))) {
    zuweisungen << QStringLiteral("quell_preisbasis = ?");
    parameter.push_back(*quell_preisbasis);
  }
  if (nummern.isEmpty() || zuweisungen.isEmpty()) return 0;

  // The whole list is one parameter and belongs to the WHERE clause, so it has to follow the
  // parameters of the assignments.
  parameter.push_back(json_liste(nummern));
  const qint64 geaendert = con.ausfuehren(
      QStringLiteral("UPDATE artikel SET ") + zuweisungen.join(QStringLiteral(", ")) +
          QStringLiteral(" WHERE lower(trim(eigene_nummer)) IN (SELECT lower(trim(value)) FROM json_each(?))"),
      parameter);
  con.commit();
  return geaendert;
}

qint64 Datenbank::eigenen_preis_setzen(const std::vector<qint64>& artikel_ids, std::optional<double> preis) {
  if (artikel_ids.empty()) return 0;
  const QString ids = json_liste(artikel_ids);
  if (preis) {
    // Read before the update, as it overwrites these prices. The grouping merges sources with the
    // same number, price and basis: three sources of "A1" at 9.90 brutto give one history row
    // instead of three. Sources without a price have nothing to record and are left out.
    const auto bisher = con.abfragen(
        QStringLiteral("SELECT eigene_nummer, eigener_preis, "
                       "CASE WHEN vk_preisbasis IS NULL OR vk_preisbasis = '' THEN 'brutto' ELSE vk_preisbasis END AS basis "
                       "FROM artikel WHERE id IN (SELECT value FROM json_each(?)) AND eigener_preis IS NOT NULL "
                       "GROUP BY eigene_nummer, eigener_preis, basis ORDER BY min(id)"),
        {ids});
    // Taken once, so that all history rows of one call carry the same time.
    const QString jetzt = zeit::jetzt_text();
    for (const Zeile& z : bisher) {
      const auto alt = z.zahl(QStringLiteral("eigener_preis"));
      if (!alt || std::fabs(*alt - *preis) <= db::PREIS_TOLERANZ) continue;
      con.ausfuehren(QStringLiteral("INSERT INTO vk_verlauf (eigene_nummer, zeitpunkt, vk, basis) VALUES (?, ?, ?, ?)"),
                     {z.wert(QStringLiteral("eigene_nummer")), jetzt, *alt, z.wert(QStringLiteral("basis"))});
    }
  }
  // Without a price this clears the column, and as the block above is skipped then, no history row
  // is written.
  con.ausfuehren(QStringLiteral("UPDATE artikel SET eigener_preis = ? WHERE id IN (SELECT value FROM json_each(?))"),
                 {Wert(preis), ids});
  con.commit();
  // Counts the ids passed in, repeated or unknown ones included, not the rows the update touched.
  return static_cast<qint64>(artikel_ids.size());
}

qint64 Datenbank::gruppen_prioritaet_setzen(const QString& eigene_nummer, bool wichtig) {
  // Every source of the group is written because the overview marks a group as soon as one source
  // is marked; a single row left at true would keep the mark.
  const qint64 geaendert =
      con.ausfuehren(QStringLiteral("UPDATE artikel SET wichtig = ? WHERE ") + GRUPPE_GLEICH, {wichtig, eigene_nummer});
  con.commit();
  return geaendert;
}

// ---- counts -----------------------------------------------------------------------------

QStringList Datenbank::alle_bereiche() {
  QStringList bereiche;
  for (const Zeile& z : con.abfragen(QStringLiteral(
           "SELECT DISTINCT bereich FROM artikel WHERE bereich IS NOT NULL AND bereich <> '' ORDER BY bereich")))
    bereiche << z.text(QStringLiteral("bereich"));
  return bereiche;
}

qint64 Datenbank::anzahl_gruppen() {
  // count(DISTINCT) skips null, so articles whose number is null are not counted, while all blank
  // numbers together count as one group.
  return con.wert(QStringLiteral("SELECT count(DISTINCT lower(trim(eigene_nummer))) FROM artikel")).ganz().value_or(0);
}

std::vector<Zeile> Datenbank::listenfelder() {
  // The id settles the order of fields with the same sortierung, so the sequence is the same on
  // every call.
  return con.abfragen(QStringLiteral("SELECT artikel_id, name, selektor, selektor_alt, ist_preis, letzter_wert, "
                                     "sortierung, id FROM feld ORDER BY artikel_id, sortierung, id"));
}

std::vector<Zeile> Datenbank::feldzahlen() {
  // The two computed columns have no alias, so they are meant to be read by position: the source,
  // its number of fields, and how many of them have a selector. A source without fields has no row
  // at all.
  return con.abfragen(
      QStringLiteral("SELECT artikel_id, count(*), sum(CASE WHEN selektor IS NOT NULL AND selektor <> '' THEN 1 ELSE 0 "
                     "END) FROM feld GROUP BY artikel_id"));
}

std::vector<Zeile> Datenbank::suchfelder(std::optional<qint64> artikel_id) {
  // There is no ORDER BY, so the rows come in no promised order. sortierung and id are included so
  // that a caller can restore the field order.
  const QString sql = QStringLiteral("SELECT artikel_id, name, selektor, letzter_wert, sortierung, id FROM feld");
  if (!artikel_id) return con.abfragen(sql);
  return con.abfragen(sql + QStringLiteral(" WHERE artikel_id = ?"), {*artikel_id});
}

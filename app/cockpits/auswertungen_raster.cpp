// The dashboard's arithmetic without widgets: the filter's stored form, the presets, the
// reading rule of a saved tile choice, and the grid's columns, rows and spans.

#include <algorithm>
#include <set>

#include "auswertungen.h"
#include "jsontext.h"
#include "sprache.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;
using sprache::t;
using Json = nlohmann::ordered_json;

namespace auswertungen {

// Holds the rules behind the dashboard's layout and its stored settings, without touching a
// widget. One half converts filter and tile choice to and from JSON text, falling back to defaults
// when the stored text is unusable. The other half lays out tiles: spaltenzahl turns a width into
// a column count, zeilengruppe sorts categories into four groups, and plan combines both with
// je_zeile and spannen into numbered rows with column spans. The group numbers 0 to 3 are shared
// by the sorting, the tables and the headings, so they must change together.
int tage(const QString& zeitraum) {
  if (zeitraum == u"7"_s) return 7;
  if (zeitraum == u"90"_s) return 90;
  if (zeitraum == u"365"_s) return 365;
  // Unknown or empty text ends here too, just like "30" itself.
  return 30;
}

namespace {

// jsontext keeps non-ASCII as UTF-8; the stored filter writes it as \u escapes (UTF-16
// units, so characters beyond the basic plane become their surrogate pair). Outside strings
// JSON text is ASCII, so escaping after writing touches string content only.
QString ascii_escapen(const QString& text) {
  QString aus;
  aus.reserve(text.size());
  for (const QChar zeichen : text) {
    if (zeichen.unicode() < 0x80) {
      aus += zeichen;
    } else {
      aus += u"\\u"_s + QStringLiteral("%1").arg(zeichen.unicode(), 4, 16, QLatin1Char('0'));
    }
  }
  return aus;
}

}  // namespace

// The ordered JSON type keeps the keys in the order they are set here, so equal filters give equal
// text.
QString filter_json(const Filter& filter) {
  Json objekt = Json::object();
  objekt["zeitraum"] = filter.zeitraum.toStdString();
  objekt["bereich"] = filter.bereich.toStdString();
  objekt["shop"] = filter.shop.toStdString();
  objekt["profil"] = filter.profil.toStdString();
  objekt["schwelle"] = filter.schwelle;
  return ascii_escapen(jsontext::mit_abstand(objekt));
}

// Yields an object in each case, an empty one for missing, broken or non-object text. Keys are not
// checked or completed, so callers must expect them to be absent.
Json filter_lesen(const QString& text) {
  if (text.isEmpty()) return Json::object();
  const std::optional<Json> gelesen = jsontext::lesen(text);
  if (!gelesen || !gelesen->is_object()) return Json::object();
  return *gelesen;
}

// Built anew on each call, so the titles follow the current language. The first entry serves as
// the default in preset_schluessel, which also needs the list to be non-empty.
std::vector<Preset> presets() {
  return {
      {u"ueberblick"_s,
       t(u"Preis-Monitoring"_s),
       {u"k_artikel"_s, u"k_quellen"_s, u"k_abdeckung"_s, u"k_letzter"_s, u"k_bewegungen"_s, u"k_auffaellig"_s,
        u"datenqualitaet"_s, u"quellenstatus"_s, u"preisindex"_s, u"position"_s, u"top_abweichler"_s, u"todo"_s}},
      {u"preisaenderungen"_s, t(u"Preisänderungen"_s), {u"k_bewegungen"_s, u"k_auffaellig"_s, u"verlauf"_s, u"todo"_s}},
  };
}

QString preset_schluessel(const QString& gespeichert) {
  const std::vector<Preset> alle = presets();
  for (const Preset& preset : alle)
    if (preset.schluessel == gespeichert) return gespeichert;
  return alle.front().schluessel;
}

// One lookup is enough because no replacement is itself a key of the table; a new entry has to
// keep that so.
QString nachfolger(const QString& kachel) {
  static const std::map<QString, QString> ersatz{
      {u"position_ring"_s, u"position"_s}, {u"heatmap"_s, u"bereiche"_s}, {u"wochen"_s, u"verlauf"_s},
      {u"ueber"_s, u"todo"_s},           {u"unter"_s, u"todo"_s},       {u"preisalarme"_s, u"todo"_s},
      {u"verlauf_tab"_s, u"todo"_s},
  };
  const auto treffer = ersatz.find(kachel);
  return treffer == ersatz.end() ? kachel : treffer->second;
}

QStringList auswahl_lesen(const QString& text, const QStringList& katalog_ids, const QStringList& standard) {
  if (text.isEmpty()) return standard;
  const std::optional<Json> gelesen = jsontext::lesen(text);
  if (!gelesen || !gelesen->is_array()) return standard;
  QStringList auswahl;
  for (const Json& eintrag : *gelesen) {
    if (!eintrag.is_string()) continue;
    const QString id = nachfolger(QString::fromStdString(eintrag.get<std::string>()));
    if (katalog_ids.contains(id) && !auswahl.contains(id)) auswahl << id;
  }
  // A list that is empty or holds only unknown ids counts as no choice and gives the standard.
  return auswahl.isEmpty() ? standard : auswahl;
}

QString auswahl_json(const QStringList& auswahl) {
  Json liste = Json::array();
  for (const QString& id : auswahl) liste.push_back(id.toStdString());
  return jsontext::mit_abstand(liste);
}

int spaltenzahl(int breite) {
  if (breite >= 1080) return 12;
  if (breite >= 650) return 6;
  return 2;
}

// The number is also the vertical order on the page. Unknown categories join group 2 instead of
// being lost.
int zeilengruppe(const QString& kategorie) {
  if (kategorie == u"kennzahl"_s) return 0;
  if (kategorie == u"erfassung"_s) return 1;
  if (kategorie == u"tabelle"_s) return 3;
  return 2;  // position, diagramm
}

int je_zeile(int gruppe, int spalten) {
  // Rows are groups, columns the widths 12, 6 and 2. No entry exceeds its column count, so a full
  // row has at least one column for each tile.
  static const int tabelle[4][3] = {{6, 3, 2}, {2, 2, 1}, {3, 2, 1}, {1, 1, 1}};
  const int stelle = spalten >= 12 ? 0 : (spalten >= 6 ? 1 : 2);
  return tabelle[std::clamp(gruppe, 0, 3)][stelle];
}

int grundhoehe(int gruppe) {
  static const int hoehen[4] = {96, 180, 210, 176};
  return hoehen[std::clamp(gruppe, 0, 3)];
}

QString ueberschrift(int gruppe) {
  switch (gruppe) {
    case 1:
      return t(u"Datenerfassung"_s);
    case 2:
      return t(u"Markt- und Preisanalyse"_s);
    case 3:
      return t(u"Konkrete Fälle"_s);
    default:
      return {};
  }
}

std::vector<int> spannen(const std::vector<int>& gewichte, int spalten) {
  std::vector<int> ergebnis;
  int rest = spalten;
  int summe = 0;
  for (const int w : gewichte) summe += std::max(1, w);
  for (std::size_t i = 0; i < gewichte.size(); ++i) {
    const int w = std::max(1, gewichte[i]);
    if (i + 1 == gewichte.size()) {
      ergebnis.push_back(rest);
      break;
    }
    const int spanne =
        std::max(1, static_cast<int>(zahltext::runden_ganz(static_cast<double>(rest) * w / std::max(1, summe))));
    ergebnis.push_back(spanne);
    rest -= spanne;
    summe -= w;
  }
  return ergebnis;
}

Rasterplan plan(const std::vector<Rastereintrag>& auswahl, int spalten, bool mit_band) {
  std::vector<Rastereintrag> sortiert = auswahl;
  // Stable, so tiles of one group keep the order the user chose.
  std::stable_sort(sortiert.begin(), sortiert.end(), [](const Rastereintrag& a, const Rastereintrag& b) {
    return zeilengruppe(a.kategorie) < zeilengruppe(b.kategorie);
  });

  std::vector<std::vector<Rastereintrag>> zeilen;
  for (const Rastereintrag& eintrag : sortiert) {
    const int gruppe = zeilengruppe(eintrag.kategorie);
    // A row is closed when the group changes or it is full, so groups never share a row.
    if (zeilen.empty() || zeilengruppe(zeilen.back().front().kategorie) != gruppe ||
        static_cast<int>(zeilen.back().size()) >= je_zeile(gruppe, spalten))
      zeilen.emplace_back();
    zeilen.back().push_back(eintrag);
  }

  Rasterplan ergebnis;
  int r = 0;
  bool band_gesetzt = false;
  int vorige_gruppe = -1;
  for (const std::vector<Rastereintrag>& zeile : zeilen) {
    const int gruppe = zeilengruppe(zeile.front().kategorie);
    // The band goes once before the first row outside group 0. With only key figures selected it
    // is not placed at all.
    if (gruppe != 0 && mit_band && !band_gesetzt) {
      ergebnis.plaetze.push_back({Platz::Art::band, r, gruppe, {}, 0, spalten});
      band_gesetzt = true;
      ++r;
    }
    // As the tiles are sorted by group, each heading appears once, even when its group fills
    // several rows.
    if (gruppe != 0 && gruppe != vorige_gruppe) {
      ergebnis.plaetze.push_back({Platz::Art::ueberschrift, r, gruppe, {}, 0, spalten});
      ++r;
    }
    std::vector<int> gewichte;
    for (const Rastereintrag& eintrag : zeile) gewichte.push_back(eintrag.gewicht);
    const std::vector<int> breiten = spannen(gewichte, spalten);
    std::vector<int> indizes;
    int spalte = 0;
    for (std::size_t i = 0; i < zeile.size(); ++i) {
      // Stores the position in plaetze before the tile is added. Indices stay valid while the list
      // grows, and band and headings in between are skipped.
      indizes.push_back(static_cast<int>(ergebnis.plaetze.size()));
      ergebnis.plaetze.push_back({Platz::Art::kachel, r, gruppe, zeile[i].id, spalte, breiten[i]});
      spalte += breiten[i];
    }
    ergebnis.zeilen_der_kacheln.push_back(indizes);
    ergebnis.kachelzeilen.push_back(r);
    ++r;
    vorige_gruppe = gruppe;
  }
  // The first row after the last tile. Seven key figures and one table on 12 columns with a band
  // use rows 0 and 1, band 2, heading 3, table 4, so this is 5; an empty choice gives 0.
  ergebnis.stretch_zeile = r;
  return ergebnis;
}

}  // namespace auswertungen

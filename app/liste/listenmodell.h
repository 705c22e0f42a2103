#pragma once
// The rows behind the article list. A list of thousands of rows shows a few dozen at a time:
// each row keeps what it was built from (read from the store during the rebuild, never later:
// a cell may be painted after the store has closed) and writes its texts, colours and tooltips
// on the first question, which comes from painting, sizing a column, copying or exporting.
// Here are those rows for both views, the cells that ask them, the frame of a rebuild, what
// one rebuild reads once (Feldvorrat) and what the list keeps between rebuilds (Listenvorrat).
//
// The displayed texts are read back by the list-as-shown export, so the markers ("└─ ",
// "  · Aktion", "  · Staffel ab ", the arrows) are fixed texts; their words are translated,
// the "·" that divides price and offer kind is not.

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTableWidgetItem>
#include <QThreadPool>
#include <QVariant>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db.h"
#include "price_parse.h"
#include "spaltentabelle.h"
#include "theme.h"
#include "verbindung.h"

class ZoomTabelle;
struct Listenvorrat;

namespace listenmodell {

inline const QString STRICH = QStringLiteral("—");
inline const QString TRENNER = QStringLiteral("   ·   ");

// Up to this many sources that need their fields, each is read on its own (some 20 µs a
// source); above, one statement reads them all (some 60 ms for 20,000 sources).
inline constexpr std::size_t EINZELN_BIS = 2000;

inline constexpr Qt::Alignment RECHTS = Qt::AlignRight | Qt::AlignVCenter;
inline constexpr Qt::Alignment LINKS = Qt::AlignLeft | Qt::AlignVCenter;

// Cells of the list views carry these item types (Listenzelle and Hakenzelle below).
inline constexpr int LISTENZELLE = QTableWidgetItem::UserType + 17;
inline constexpr int HAKENZELLE = QTableWidgetItem::UserType + 18;

// A column of a source row as read through Datenbank::_wert (a column an older store lacks
// reads as null).
QString text_von(const Zeile& zeile, const QString& spalte);
std::optional<double> zahl_von(const Zeile& zeile, const QString& spalte);
bool wahr_von(const Zeile& zeile, const QString& spalte);
qint64 id_von(const Zeile& zeile);
// The group key of an own number: trimmed, lower case.
QString schluessel_von(const QString& nummer);

// A factor as people write it: "0,5", "6", "1,25"; a missing or zero factor counts as 1.
QString faktor_text(double faktor);
double faktor_von(std::optional<double> faktor);
// The stated price basis of a source, "auto" when the column is null.
QString basis_text(const Wert& quell_basis);
// One line per tier: quantity, ": " and price.
QString staffelzeilen(const price_parse::Staffeln& staffeln);
// "{zahl} von {gesamt}".
QString von_text(qint64 zahl, qint64 gesamt);
// The tooltip line of a price kept from an earlier reading after the last read failed.
QString veraltet_tipp(const QString& status);
// The availability finding of a group: text and palette key, the first rule that applies.
std::pair<QString, QString> verfuegbarkeit(const Gruppe& gruppe);
// The failure behind a group's best price when that price is only a kept one: every source
// that gives it failed its last read. Empty otherwise.
QString bester_lesefehler(const Gruppe& gruppe);

// Frees on a worker thread what a rebuild let go: freeing the rows of tens of thousands of
// sources would otherwise cost the keystroke that replaced them tens of milliseconds. Only
// plain data goes this way; what holds fonts (the cell styles) is let go on the GUI thread.
template <typename T>
void nebenher_freigeben(T daten) {
  auto halter = std::make_shared<T>(std::move(daten));
  QThreadPool::globalInstance()->start([halter]() mutable { halter.reset(); });
}

// Palette brushes and the fonts of the list; the fonts are copies of the list's current font.
class Zellstil {
 public:
  Zellstil(const Farben& farben, const QFont& grundschrift);

  const QBrush& farbe(const QString& schluessel) const;

  QFont fett, ziffern, fest;

 private:
  Farben _farben;
  mutable QHash<QString, QBrush> _pinsel;
};

// The emphasis of a flat-view column: font, alignment and colour key (each may be absent).
struct Betonung {
  const QFont* schrift = nullptr;
  std::optional<Qt::Alignment> ausrichtung;
  QString farbe;
};
Betonung flach_betonung(int spalte, const Zellstil& stil);

// What the list reads of one source's fields.
struct Feldauszug {
  QString staffelpreis, staffelmenge;  // of each name the last value in field order; empty without
  QString haendlername, haendlernummer;
  qint64 eingerichtet = 0;  // fields with a selector
  qint64 anzahl = 0;        // all fields, the image field included
};
Feldauszug auszug_aus(const std::vector<Zeile>& felder);

// Column places of the source rows, worked out once per row header: the rows of one query
// share their header. A column an older store lacks reads as null.
class Quellspalten {
 public:
  enum Spalte {
    id, eigene_nummer, bezeichnung, bereich, url, letzter_preis, vorheriger_preis, geaendert, letzter_status,
    letzte_aktion, letzte_staffel, quell_preisbasis, letzte_waehrung, letzte_pruefung, inhalt, faktor, anzahl
  };

  const Wert& von(const Zeile& zeile, Spalte spalte) {
    _plaetze.binden(zeile);
    return _plaetze.von(zeile, spalte);
  }
  QString text(const Zeile& zeile, Spalte spalte) { return von(zeile, spalte).text(); }
  std::optional<double> zahl(const Zeile& zeile, Spalte spalte) { return von(zeile, spalte).zahl(); }
  bool wahr(const Zeile& zeile, Spalte spalte) { return von(zeile, spalte).ganz().value_or(0) != 0; }

 private:
  // In the order of Spalte.
  Spaltenplaetze _plaetze{QStringList{
      QStringLiteral("id"),
      QStringLiteral("eigene_nummer"),
      QStringLiteral("bezeichnung"),
      QStringLiteral("bereich"),
      QStringLiteral("url"),
      QStringLiteral("letzter_preis"),
      QStringLiteral("vorheriger_preis"),
      QStringLiteral("geaendert"),
      QStringLiteral("letzter_status"),
      QStringLiteral("letzte_aktion"),
      QStringLiteral("letzte_staffel"),
      QStringLiteral("quell_preisbasis"),
      QStringLiteral("letzte_waehrung"),
      QStringLiteral("letzte_pruefung"),
      QStringLiteral("inhalt"),
      QStringLiteral("faktor")}};
};

// The frame of a rebuild: the selection and the current cell go (as with fresh rows; quietly,
// the caller restores the row it stood on), the table gets its columns and rows and shows its
// top; while the cells are set, painting pauses and the model announces nothing cell by cell;
// one announcement for the whole table follows. `ablegen` lays a list cell aside.
class Neuaufbau {
 public:
  Neuaufbau(ZoomTabelle* tabelle, const QStringList& spalten, int zeilen,
            const std::function<void(QTableWidgetItem*)>& ablegen);
  ~Neuaufbau();
  Neuaufbau(const Neuaufbau&) = delete;
  Neuaufbau& operator=(const Neuaufbau&) = delete;

 private:
  ZoomTabelle* _tabelle;
  bool _malen;
  bool _still = false;
};

// A list view's rows: `wert` answers one role of one cell.
class Zeilenquelle {
 public:
  virtual ~Zeilenquelle() = default;
  virtual QVariant wert(int zeile, int spalte, int rolle) const = 0;
  // What row `zeile` stands for, in one of the item-data roles of column 0 (ROLLE_ID …
  // ROLLE_NUMMER of listentabelle.h); nothing for a role the row does not carry.
  virtual QVariant kennung(int zeile, int rolle) const = 0;
};

// The rows a list's cells show: one per list, shared by all its cells, so that a rebuild hands
// the new rows to every cell at once by replacing `liste` here.
struct Listenhalter {
  std::shared_ptr<const Zeilenquelle> liste;
};

// A cell of a list view: asks row `zeile` of its holder's rows for what it shows, unless a
// value was set on the cell.
class Listenzelle : public QTableWidgetItem {
 public:
  static constexpr int ART = LISTENZELLE;

  Listenzelle(std::shared_ptr<const Listenhalter> halter, int zeile, int spalte)
      : QTableWidgetItem(ART), _halter(std::move(halter)), _zeile(zeile), _spalte(spalte) {}

  // Points the cell at another row; whatever had been set on the cell itself goes.
  void umhaengen(int zeile, int spalte);
  const Listenhalter* halter() const { return _halter.get(); }

  QVariant data(int rolle) const override;
  void setData(int rolle, const QVariant& wert) override;

 private:
  std::shared_ptr<const Listenhalter> _halter;
  int _zeile;
  int _spalte;
  bool _eigen = false;  // a value was set on the cell itself
};

// The check box of a list row (column 0): a fresh, unchecked box like every row's check box,
// which answers what the row stands for (its item data) from its holder's rows, unless a value
// was set on it. A rebuild points the boxes already in place at their new rows, unchecked,
// instead of making one box and two values per row anew.
class Hakenzelle : public QTableWidgetItem {
 public:
  static constexpr int ART = HAKENZELLE;

  Hakenzelle(std::shared_ptr<const Listenhalter> halter, int zeile);

  // Points the box at another row, unchecked; whatever had been set on it goes.
  void umhaengen(int zeile);
  const Listenhalter* halter() const { return _halter.get(); }

  QVariant data(int rolle) const override;
  void setData(int rolle, const QVariant& wert) override;

 private:
  void einrichten();

  std::shared_ptr<const Listenhalter> _halter;
  int _zeile;
  bool _eigen = false;       // a value other than the check state was set on the box
  bool _einrichtung = false;  // the box sets itself up
};

// Gives table row `zeile` the check box of row `platz` of the holder's rows.
void hakenzelle_setzen(ZoomTabelle* tabelle, int zeile, const std::shared_ptr<const Listenhalter>& halter, int platz);

// Makes columns 1.. of a table row show row `platz` of the holder's rows. A rebuild of
// thousands of rows would spend most of its time freeing and making cells, and touching each
// of them costs too: a list cell already in place is pointed at the new row only when its row
// changed, and cells of the previous build that were laid aside are taken before new ones.
void listenzeile_setzen(ZoomTabelle* tabelle, int zeile, const std::shared_ptr<const Listenhalter>& halter, int platz);
// Lays a list cell aside.
void zelle_ablegen(ZoomTabelle* tabelle, QTableWidgetItem* zelle);

// The change cell's text, palette key and tooltip.
struct Aenderung {
  QString text;
  QString farbe;
  QString tipp;
};

// What the flat view takes along of one source, worked out once per mark of the store; the
// row itself stays in the list's sources, which the rows hold.
struct Flachquelle {
  const Quelle* quelle = nullptr;
  qint64 id = 0;
  Feldauszug felder;
  QString shop;
  QString basis;  // effective
  double satz = 19.0;
};

// One flat-view row.
struct Flachzeile {
  std::shared_ptr<const Flachquelle> quelle;
  bool weitere = false;
};

// The texts of a flat-view row, written when first asked.
struct Flachtexte {
  std::array<QString, spaltentabelle::FLACH.size()> text;
  QString status;
  bool veraltet = false;  // a price shows while the last read failed
  Aenderung wechsel;
  price_parse::Staffeln staffeln;
};

// The flat view's rows, one per source.
class Flachliste : public Zeilenquelle {
 public:
  Flachliste(std::vector<Flachzeile> zeilen, std::shared_ptr<const std::vector<Quelle>> quellen,
             std::shared_ptr<const Zellstil> stil);
  QVariant wert(int zeile, int spalte, int rolle) const override;
  QVariant kennung(int zeile, int rolle) const override;

 private:
  const Flachtexte& texte(int zeile) const;
  Flachtexte schreiben(const Flachzeile& z) const;

  std::vector<Flachzeile> _zeilen;
  std::shared_ptr<const std::vector<Quelle>> _quellen;  // what the rows point into
  std::shared_ptr<const Zellstil> _stil;
  mutable std::vector<std::optional<Flachtexte>> _texte;
  mutable Quellspalten _spalten;
  const QString _weitere_quelle;
};

// One group row as read during the rebuild.
struct Gruppenzeile {
  QString haendlername;  // of a group of one source, else empty
  bool offen = false;
  // The failed read of the sources the best price comes from, when every one of them failed
  // (the price is then one kept from an earlier reading); else empty.
  QString bester_lesefehler;
};

// The grouped view's group rows; `zeile` in `wert` is the group's place in the list. The
// records may be shared with the Gruppenvorrat.
class Gruppenliste : public Zeilenquelle {
 public:
  Gruppenliste(std::vector<std::shared_ptr<const Gruppe>> gruppen, std::vector<QString> schluessel,
               std::vector<Gruppenzeile> zeilen, std::shared_ptr<const Zellstil> stil, QString waehrung);
  QVariant wert(int zeile, int spalte, int rolle) const override;
  QVariant kennung(int zeile, int rolle) const override;

  const std::vector<std::shared_ptr<const Gruppe>> gruppen;
  const std::vector<QString> schluessel;  // per group its key

 private:
  const std::array<QString, spaltentabelle::GRUPPE.size()>& texte(int zeile) const;
  static std::array<QString, spaltentabelle::GRUPPE.size()> schreiben(const Gruppe& gruppe, const Gruppenzeile& zeile);

  std::vector<Gruppenzeile> _zeilen;
  std::shared_ptr<const Zellstil> _stil;
  QString _waehrung;
  mutable std::vector<std::optional<std::array<QString, spaltentabelle::GRUPPE.size()>>> _texte;
};

// The group records of the grouped view, kept while the store stays as it is: each under its
// group key with the ids it was made from. A rebuild whose kept sources of a group are the same
// as before takes that group's record again; the other groups are made anew by the store's
// group overview from their kept sources alone, which gives the same records as one overview
// of all kept sources (a group's record depends on its own sources only).
// A group record of the grouped view with its group key.
struct Gruppeneintrag {
  std::shared_ptr<const Gruppe> gruppe;
  QString schluessel;
};

class Gruppenvorrat {
 public:
  // The groups of the kept sources (places into the list's sources), ordered as the store's
  // overview orders them: by the lower-cased own number.
  std::vector<Gruppeneintrag> gruppen(Datenbank& db, const Listenvorrat& liste, const std::vector<std::size_t>& behalten);

 private:
  struct Eintrag {
    std::vector<qint64> ids;
    QString ordnung;
    std::shared_ptr<const Gruppe> gruppe;
  };
  std::vector<Eintrag> _eintraege;  // by article number
};

}  // namespace listenmodell

// What one rebuild reads or works out once: the field rows of the sources (all at once with one
// statement for search and the set-up filter, otherwise per source on first use), what the
// list reads of the fields (for many sources at once with two short statements), the shop
// identities, the effective price bases, the VAT rates and the cell styles.
class Feldvorrat {
  Datenbank& _db;

 public:
  Feldvorrat(Datenbank& db, const Farben& farben, const QFont& schrift);
  // Kept across rebuilds: the owner sets the style of each.
  explicit Feldvorrat(Datenbank& db) : _db(db) {}

  void alle_laden();
  // The extracts of every source, for both views (the store is kept across rebuilds): the
  // field counts (one aggregate), the tier fields and the retailer's name and number; the short
  // values come through the store's short-field reading (the last value in field order, as
  // everywhere). Field rows read already serve instead.
  void auszuege_laden();
  // For the search: name and last value of every field, in no particular order; with the
  // selector and the place, so that the extracts of the same rebuild come from these rows too.
  void suchfelder_laden();
  const std::vector<Zeile>& suchfelder(qint64 id);
  // Per source of `quellen` (the list's sources of this store mark, the same on every call)
  // the searched texts of its own columns (own number, name, address, area), lower-cased and
  // joined by TEXTGRENZE: a term is in one of them exactly when it is in this text, unless it
  // holds that character.
  static constexpr QChar TEXTGRENZE = QChar(0x1f);
  const std::vector<QString>& eigene_suchtexte(const std::vector<Quelle>& quellen);
  // Likewise the names and last values of a source's fields (from suchfelder); `platz` is the
  // source's place in `quellen`.
  const QString& feld_suchtext(std::size_t platz, qint64 id);
  // Field names repeat from source to source: each is lower-cased once.
  QString klein(const QString& name);
  const std::vector<Zeile>& von(qint64 id);
  const listenmodell::Feldauszug& auszug(qint64 id);
  QString shop(const QString& url) { return _shops.von(url); }
  // db::effektive_preisbasis with the shop identity from the cache: a stated basis holds,
  // "auto" (or anything else) follows the shop.
  QString basis(const Wert& quell_basis, const QString& url);
  // The source's effective VAT rate; sources of one area and setting share it.
  double satz(const Zeile& quelle);

  listenmodell::Quellspalten spalten;
  std::shared_ptr<const listenmodell::Zellstil> stil;  // shared with the cells, which outlive the rebuild

 private:
  bool _alle = false;
  bool _such_alle = false;
  bool _auszuege_alle = false;
  // Node-based maps: references handed out stay valid while more are added.
  std::unordered_map<qint64, std::vector<Zeile>> _felder;
  std::unordered_map<qint64, std::vector<Zeile>> _suchfelder;
  std::vector<QString> _eigene_suchtexte;
  bool _eigene_suchtexte_da = false;
  std::vector<std::optional<QString>> _feld_suchtexte;
  std::unordered_map<qint64, listenmodell::Feldauszug> _auszuege;
  QHash<QString, QString> _kleine_namen;
  const std::vector<Zeile> _leer;
  const listenmodell::Feldauszug _leerer_auszug;
  db::Shopkennungen _shops;
  QHash<QString, QString> _basen;
  QHash<QString, double> _saetze;
};

// What the list keeps between rebuilds while the store stays as it is.
struct Listenvorrat {
  const Datenbank* datenbank = nullptr;
  Verbindung::Stand stand;
  // Held by a running rebuild as well, so that one started inside it cannot free them.
  std::shared_ptr<const std::vector<Quelle>> quellen;
  std::shared_ptr<Feldvorrat> felder;
  std::shared_ptr<listenmodell::Gruppenvorrat> gruppen;
  // Per source (by its place) what the flat view takes along, made on first use.
  std::vector<std::shared_ptr<const listenmodell::Flachquelle>> flach;
  // Per source its id, its group key and that key as a number (0 … artikel − 1), and the
  // counts that ignore the filters.
  std::vector<qint64> ids;
  std::vector<QString> schluessel;
  std::vector<std::size_t> artikel_nr;
  qsizetype artikel = 0, geaenderte_quellen = 0, geaenderte_artikel = 0;
  // The rows the table shows now, held for all its cells; the next rebuild hands the rows it
  // replaces to the worker.
  const std::shared_ptr<listenmodell::Listenhalter> halter = std::make_shared<listenmodell::Listenhalter>();
  // Every cell style still in use by rows (or by rows being freed): fonts are let go here, on
  // the GUI thread, once nothing else holds them.
  std::vector<std::shared_ptr<const listenmodell::Zellstil>> stile;

  bool gilt_fuer(const Datenbank* db, const Verbindung::Stand& jetzt) const {
    return quellen && felder && gruppen && datenbank == db && stand == jetzt;
  }
  // Reads all sources and works out what every rebuild on them counts alike.
  void lesen(Datenbank& db, const Verbindung::Stand& jetzt);
  void loslassen();
  const std::shared_ptr<const listenmodell::Flachquelle>& flachquelle(std::size_t platz);
  std::shared_ptr<const listenmodell::Zellstil> stil(const Farben& farben, const QFont& schrift);
};

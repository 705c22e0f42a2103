// The article list: loading with its filters and counter, the flat view (one row per source),
// the grouped view (one row per own number, with opened groups' source rows), the filter lists,
// the surface around the list (start page, list or retailers page), zoom, the details column
// and the card builders of the details pane.
//
// Every load rebuilds all rows from the store: each row keeps what it was built from and writes
// its texts when first asked (painting shows a few dozen of thousands of rows); the cell objects
// of the previous build are pointed at the new rows, and the check column gets fresh items.
// The displayed texts are read back by the list-as-shown export, so the markers ("└─ ",
// "  · Aktion", "  · Staffel ab ", the arrows) are fixed texts; their words are translated,
// the "·" that divides price and offer kind is not.

#include "mainwindow.h"

#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "db.h"
#include "texte.h"
#include "zahltext.h"
#include "zeit.h"
#include "layouthilfe.h"
#include "mainwindow_tabelle.h"
#include "price_parse.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using mainwindow::prozent_de;
using mainwindow::ROLLE_ID;
using mainwindow::ROLLE_IDS;
using mainwindow::ROLLE_NUMMER;
using mainwindow::ROLLE_SCHLUESSEL;
using sprache::t;
using price_parse::format_de;

namespace {

const QString STRICH = u"—"_s;
const QString TRENNER = u"   ·   "_s;

// How far into the name cell a click still hits the group's arrow.
constexpr int PFEIL_ZONE = 28;

// Up to this many sources that need their fields, each is read on its own (some 20 µs a
// source); above, one statement reads them all (some 60 ms for 20,000 sources).
constexpr std::size_t EINZELN_BIS = 2000;

constexpr Qt::Alignment RECHTS = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment LINKS = Qt::AlignLeft | Qt::AlignVCenter;

const QString FELD_STAFFELPREIS = u"Staffelpreis"_s;
const QString FELD_STAFFELMENGE = u"Staffelmenge"_s;
const QString FELD_HAENDLERNAME = u"Bezeichnung beim Händler"_s;
const QString FELD_HAENDLERNUMMER = u"Artikelnummer des Händlers"_s;

// Tens, an exact half going to the even ten (75 and 85 both give 80), clamped to the zoom range.
int zoom_runden(qint64 prozent) {
  const double zehner = zahltext::runden_ganz(static_cast<double>(prozent) / 10.0);
  const double begrenzt = std::clamp(zehner * 10.0, double(ZoomTabelle::ZOOM_MIN), double(ZoomTabelle::ZOOM_MAX));
  return static_cast<int>(begrenzt);
}

// Re-selects the entry whose item data is `wert`, else the first entry.
void auswahl_wiederherstellen(QComboBox* feld, const QString& wert) {
  const int index = wert.isEmpty() ? 0 : feld->findData(wert);
  feld->setCurrentIndex(index < 0 ? 0 : index);
}

QString filterwert(const QComboBox* feld) { return feld ? feld->currentData().toString() : QString(); }

QString text_von(const Zeile& zeile, const QString& spalte) { return Datenbank::_wert(zeile, spalte).text(); }

std::optional<double> zahl_von(const Zeile& zeile, const QString& spalte) {
  return Datenbank::_wert(zeile, spalte).zahl();
}

bool wahr_von(const Zeile& zeile, const QString& spalte) {
  return Datenbank::_wert(zeile, spalte).ganz().value_or(0) != 0;
}

qint64 id_von(const Zeile& zeile) { return Datenbank::_wert(zeile, u"id"_s).ganz().value_or(0); }

QString schluessel_von(const QString& nummer) { return texte::klein(texte::trimmen(nummer)); }

bool ist_ascii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar z) { return z.unicode() < 0x80; });
}

// Any of the lower-cased terms in an already lower-cased text.
bool klein_passt(const QString& klein, const QStringList& begriffe) {
  return std::any_of(begriffe.begin(), begriffe.end(), [&klein](const QString& begriff) { return klein.contains(begriff); });
}

// Any of the lower-cased terms in the lower-cased text. Lower-casing a copy of every text of
// thousands of sources would dominate a keystroke: ASCII text is compared with an ASCII term
// case-blind in place, which is the same test.
bool text_passt(const QString& text, const QStringList& begriffe) {
  if (text.isEmpty()) return false;
  if (!ist_ascii(text)) return klein_passt(texte::klein(text), begriffe);
  return std::any_of(begriffe.begin(), begriffe.end(), [&text](const QString& begriff) {
    return ist_ascii(begriff) ? text.contains(begriff, Qt::CaseInsensitive) : texte::klein(text).contains(begriff);
  });
}

// A factor as people write it: "0,5", "6", "1,25".
QString faktor_text(double faktor) { return zahltext::allgemein(faktor).replace(u'.', u','); }

double faktor_von(std::optional<double> faktor) { return !faktor || *faktor == 0.0 ? 1.0 : *faktor; }

QString basis_text(const Wert& quell_basis) { return quell_basis.ist_null() ? u"auto"_s : quell_basis.text(); }

QString staffelzeilen(const price_parse::Staffeln& staffeln) {
  QStringList zeilen;
  for (const price_parse::Staffel& stufe : staffeln) zeilen << stufe.menge + u": "_s + format_de(stufe.preis);
  return zeilen.join(u'\n');
}

// "1 Artikel", "{zahl} Artikel"; filtered "{sichtbar} von {gesamt} Artikeln", of one
// "{sichtbar} von 1 Artikel". `teil_eins` and `teil` are the two filtered forms.
QString anzahl_text(qsizetype sichtbar, qsizetype gesamt, const QString& eins, const QString& viele,
                    const QString& teil_eins, const QString& teil) {
  if (sichtbar != gesamt)
    return gesamt == 1 ? t(teil_eins).replace(u"{sichtbar}"_s, QString::number(sichtbar))
                       : t(teil)
                             .replace(u"{sichtbar}"_s, QString::number(sichtbar))
                             .replace(u"{gesamt}"_s, QString::number(gesamt));
  return gesamt == 1 ? t(eins) : t(viele).replace(u"{zahl}"_s, QString::number(gesamt));
}

QString von_text(qint64 zahl, qint64 gesamt) {
  return t(u"{zahl} von {gesamt}"_s)
      .replace(u"{zahl}"_s, QString::number(zahl))
      .replace(u"{gesamt}"_s, QString::number(gesamt));
}

// "dd.MM.yyyy  HH:mm" of a stored stamp; any other text as it stands. The stored form
// "yyyy-MM-ddTHH:mm:ss" is read by hand: a list of thousands of rows would otherwise ask the
// time-zone rules once per row.
QString zeit_text(const QString& stempel) {
  if (stempel.isEmpty()) return STRICH;
  const auto ziffern = [&stempel](qsizetype von, qsizetype anzahl) {
    int wert = 0;
    for (qsizetype i = von; i < von + anzahl; ++i) {
      const QChar z = stempel.at(i);
      if (z < u'0' || z > u'9') return -1;
      wert = wert * 10 + (z.unicode() - u'0');
    }
    return wert;
  };
  if (stempel.size() == 19 && stempel.at(4) == u'-' && stempel.at(7) == u'-' &&
      (stempel.at(10) == u'T' || stempel.at(10) == u' ') && stempel.at(13) == u':' && stempel.at(16) == u':') {
    const int jahr = ziffern(0, 4), monat = ziffern(5, 2), tag = ziffern(8, 2);
    const int stunde = ziffern(11, 2), minute = ziffern(14, 2), sekunde = ziffern(17, 2);
    if (jahr >= 0 && QDate::isValid(jahr, monat, tag) && QTime::isValid(stunde, minute, sekunde))
      return stempel.mid(8, 2) + u'.' + stempel.mid(5, 2) + u'.' + stempel.left(4) + u"  "_s + stempel.mid(11, 5);
    return stempel;
  }
  const std::optional<QDateTime> zeitpunkt = zeit::lesen(stempel);
  return zeitpunkt ? zeitpunkt->toString(u"dd.MM.yyyy  HH:mm"_s) : stempel;
}

QString status_farbe(const QString& status) {
  if (status == u"ok"_s) return u"gut"_s;
  if (status == u"neu"_s) return u"schrift_zart"_s;
  if (status == u"prüfen"_s) return u"warnung"_s;
  return u"fehler"_s;
}

// Shop identities by scheme and authority: the identity depends on the host alone and the
// sources of one shop share it, so each host is worked out once per rebuild.
class Shopkennungen {
 public:
  QString von(const QString& url) {
    const qsizetype trenner = url.indexOf(u"://"_s);
    qsizetype ende = trenner < 0 ? 0 : trenner + 3;
    while (ende < url.size()) {
      const QChar z = url.at(ende);
      if (z == u'/' || z == u'?' || z == u'#') break;
      ++ende;
    }
    const QString kopf = url.left(ende);
    const auto it = _kennungen.constFind(kopf);
    if (it != _kennungen.constEnd()) return *it;
    const QString kennung = db::domain_von(kopf);
    _kennungen.insert(kopf, kennung);
    return kennung;
  }

 private:
  QHash<QString, QString> _kennungen;
};

// Palette brushes and the fonts of the list; the fonts are copies of the list's current font.
class Zellstil {
 public:
  Zellstil(const Farben& farben, const QFont& grundschrift) : _farben(farben) {
    fett = grundschrift;
    fett.setBold(true);
    mainwindow::_ziffern_gleich_breit(fett);
    ziffern = grundschrift;
    mainwindow::_ziffern_gleich_breit(ziffern);
    fest = grundschrift;
    fest.setFamily(u"Consolas"_s);
  }

  const QBrush& farbe(const QString& schluessel) const {
    auto it = _pinsel.constFind(schluessel);
    if (it == _pinsel.constEnd()) it = _pinsel.insert(schluessel, QBrush(QColor(_farben.wert(schluessel))));
    return *it;
  }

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

Betonung flach_betonung(int spalte, const Zellstil& stil) {
  using namespace mainwindow;
  switch (spalte) {
    case SPALTE_PREIS:
      return {&stil.fett, RECHTS, {}};
    case SPALTE_AENDERUNG:
      return {&stil.ziffern, RECHTS, {}};
    case SPALTE_NUMMER:
      return {&stil.fest, std::nullopt, u"schrift_leise"_s};
    case SPALTE_SHOP:
    case SPALTE_PROFIL:
    case SPALTE_BEREICH:
      return {nullptr, std::nullopt, u"schrift_leise"_s};
    case SPALTE_WAEHRUNG:
    case SPALTE_FELDER:
    case SPALTE_ZEIT:
    case SPALTE_ADRESSE:
      return {nullptr, std::nullopt, u"schrift_zart"_s};
    default:
      return {};
  }
}

// What the list reads of one source's fields.
struct Feldauszug {
  QString staffelpreis, staffelmenge;  // of each name the last value in field order; empty without
  QString haendlername, haendlernummer;
  qint64 eingerichtet = 0;  // fields with a selector
  qint64 anzahl = 0;        // all fields, the image field included
};

Feldauszug auszug_aus(const std::vector<Zeile>& felder) {
  Feldauszug auszug;
  auszug.anzahl = static_cast<qint64>(felder.size());
  for (const Zeile& feld : felder) {
    if (!text_von(feld, u"selektor"_s).isEmpty()) ++auszug.eingerichtet;
    const QString name = text_von(feld, u"name"_s);
    QString* ziel = name == FELD_STAFFELPREIS     ? &auszug.staffelpreis
                    : name == FELD_STAFFELMENGE   ? &auszug.staffelmenge
                    : name == FELD_HAENDLERNAME   ? &auszug.haendlername
                    : name == FELD_HAENDLERNUMMER ? &auszug.haendlernummer
                                                  : nullptr;
    if (!ziel) continue;
    const QString wert = text_von(feld, u"letzter_wert"_s);
    if (!wert.isEmpty()) *ziel = wert;
  }
  return auszug;
}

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
      u"id"_s,
      u"eigene_nummer"_s,
      u"bezeichnung"_s,
      u"bereich"_s,
      u"url"_s,
      u"letzter_preis"_s,
      u"vorheriger_preis"_s,
      u"geaendert"_s,
      u"letzter_status"_s,
      u"letzte_aktion"_s,
      u"letzte_staffel"_s,
      u"quell_preisbasis"_s,
      u"letzte_waehrung"_s,
      u"letzte_pruefung"_s,
      u"inhalt"_s,
      u"faktor"_s}};
};

// The price the flat view shows for a source: the last price, or the cheapest tier when that
// is lower (or there is no last price).
struct Listenpreis {
  std::optional<double> preis;
  price_parse::Staffeln staffeln;  // every tier read, in reading order
  bool staffel = false;            // the tier is used
  QString menge;                   // quantity of the tier used
  QString markierung;              // "  · Staffel ab …", "  · Staffel", "  · Aktion" or empty
};

Listenpreis listenpreis(std::optional<double> letzter, bool staffelmarke, bool aktionsmarke, const Feldauszug& felder) {
  Listenpreis ergebnis;
  if (!felder.staffelpreis.isEmpty()) {
    ergebnis.staffeln = price_parse::staffeln_aus_text(felder.staffelpreis, felder.staffelmenge);
    if (ergebnis.staffeln.empty()) {
      const price_parse::Preisfund fund = price_parse::find_price(felder.staffelpreis);
      if (fund.betrag && *fund.betrag > 0)
        ergebnis.staffeln.push_back(price_parse::Staffel{texte::trimmen(felder.staffelmenge), *fund.betrag});
    }
  }
  const auto beste = std::min_element(
      ergebnis.staffeln.begin(), ergebnis.staffeln.end(),
      [](const price_parse::Staffel& a, const price_parse::Staffel& b) { return a.preis < b.preis; });
  ergebnis.staffel = beste != ergebnis.staffeln.end() && (!letzter || beste->preis < *letzter);
  ergebnis.preis = ergebnis.staffel ? std::optional<double>(beste->preis) : letzter;
  if (ergebnis.staffel) {
    ergebnis.menge = beste->menge;
    if (ergebnis.menge.isEmpty() && staffelmarke) ergebnis.menge = texte::trimmen(felder.staffelmenge);
    ergebnis.markierung =
        u"  · "_s + t(u"Staffel"_s) + (ergebnis.menge.isEmpty() ? QString() : u' ' + t(u"ab"_s) + u' ' + ergebnis.menge);
  } else if (aktionsmarke) {
    ergebnis.markierung = u"  · "_s + t(u"Aktion"_s);
  }
  return ergebnis;
}

// The tooltip line of a price kept from an earlier reading after the last read failed.
QString veraltet_tipp(const QString& status) {
  return t(u"Letzte Abfrage fehlgeschlagen: {status}"_s).replace(u"{status}"_s, status) + u'\n' +
         t(u"Dieser Preis stammt aus einer früheren Abfrage."_s);
}

// The change cell's text, palette key and tooltip.
struct Aenderung {
  QString text;
  QString farbe;
  QString tipp;
};

Aenderung aenderung(bool geaendert, std::optional<double> vorher, std::optional<double> jetzt) {
  if (!geaendert) return {STRICH, {}, {}};
  const QString tipp = vorher ? t(u"vorher: "_s) + format_de(*vorher) : QString();
  if (!vorher || !jetzt) return {t(u"geändert"_s), u"warnung"_s, tipp};
  const double unterschied = *jetzt - *vorher;
  const double prozent = *vorher == 0.0 ? 0.0 : unterschied / *vorher * 100.0;
  const QString text = (unterschied > 0 ? u"▲"_s : u"▼"_s) + u' ' + format_de(std::fabs(unterschied)) + u" ("_s +
                       prozent_de(prozent, true) + u')';
  return {text, unterschied > 0 ? u"fehler"_s : u"gut"_s, tipp};
}

// The availability finding of a group: text and palette key, the first rule that applies.
std::pair<QString, QString> verfuegbarkeit(const Gruppe& gruppe) {
  if (gruppe.preis_veraltet) return {t(u"● letzter Stand"_s), u"warnung"_s};
  const QString text = texte::trimmen(gruppe.verfuegbarkeit);
  if (!text.isEmpty()) {
    static const QStringList fehlt{u"out"_s, u"nicht"_s, u"ausverkauft"_s, u"vergriffen"_s, u"soldout"_s,
                                   u"sold out"_s};
    const QString klein = texte::klein(text);
    const bool weg =
        std::any_of(fehlt.begin(), fehlt.end(), [&klein](const QString& wort) { return klein.contains(wort); });
    return {texte::anfang(text, 28), weg ? u"fehler"_s : u"gut"_s};
  }
  if (gruppe.anzahl_quellen > 0 && gruppe.mit_preis == gruppe.anzahl_quellen) return {t(u"● OK"_s), u"gut"_s};
  if (gruppe.mit_preis > 0) return {t(u"● teilweise"_s), u"warnung"_s};
  return {t(u"● keine Daten"_s), u"schrift_zart"_s};
}

// Cells of the list views carry this item type (Listenzelle below).
constexpr int LISTENZELLE = QTableWidgetItem::UserType + 17;

// The frame of a rebuild: the selection and the current cell go (as with fresh rows; quietly,
// the caller restores the row it stood on), the table gets its columns and rows and shows its
// top; while the cells are set, painting pauses and the model announces nothing cell by cell;
// one announcement for the whole table follows. `ablegen` lays a list cell aside.
class Neuaufbau {
 public:
  Neuaufbau(ZoomTabelle* tabelle, const QStringList& spalten, int zeilen,
            const std::function<void(QTableWidgetItem*)>& ablegen)
      : _tabelle(tabelle), _malen(tabelle->updatesEnabled()) {
    _tabelle->setUpdatesEnabled(false);
    {
      const QSignalBlocker still(_tabelle);
      _tabelle->selectionModel()->clear();
    }
    // The cells lie in one list row after row: a column added or removed under many rows moves
    // that list once per row, so another view's cells go before the columns change. List cells
    // of rows that go are laid aside for the rows to come rather than deleted; the rows go
    // right after, so taking them out needs no announcement.
    const bool andere_spalten = _tabelle->columnCount() != spalten.size();
    const int bleiben = andere_spalten ? 0 : std::min(zeilen, _tabelle->rowCount());
    {
      const QSignalBlocker still(_tabelle->model());
      for (int zeile = bleiben; zeile < _tabelle->rowCount(); ++zeile)
        for (int spalte = 1; spalte < _tabelle->columnCount(); ++spalte) {
          const QTableWidgetItem* zelle = _tabelle->item(zeile, spalte);
          if (zelle && zelle->type() == LISTENZELLE) ablegen(_tabelle->takeItem(zeile, spalte));
        }
    }
    // Rows and columns come and go with their announcements (one each): the view's headers
    // count the rows and columns it shows from them, and a count they miss leaves rows out or
    // shows rows that are gone.
    if (andere_spalten) _tabelle->setRowCount(0);
    _tabelle->setColumnCount(static_cast<int>(spalten.size()));
    _tabelle->setHorizontalHeaderLabels(spalten);
    _tabelle->setRowCount(zeilen);
    _tabelle->scrollToTop();
    _still = _tabelle->model()->blockSignals(true);
  }

  ~Neuaufbau() {
    QAbstractItemModel* modell = _tabelle->model();
    modell->blockSignals(_still);
    if (modell->rowCount() > 0 && modell->columnCount() > 0)
      emit modell->dataChanged(modell->index(0, 0), modell->index(modell->rowCount() - 1, modell->columnCount() - 1));
    _tabelle->setUpdatesEnabled(_malen);
  }

  Neuaufbau(const Neuaufbau&) = delete;
  Neuaufbau& operator=(const Neuaufbau&) = delete;

 private:
  ZoomTabelle* _tabelle;
  bool _malen;
  bool _still = false;
};

}  // namespace

// What one rebuild reads or works out once: the field rows of the sources (all at once with one
// statement for search and the set-up filter, otherwise per source on first use), what the
// list reads of the fields (for many sources at once with two short statements), the shop
// identities, the effective price bases, the VAT rates and the cell styles.
class Feldvorrat {
  Datenbank& _db;

 public:
  Feldvorrat(Datenbank& db, const Farben& farben, const QFont& schrift)
      : _db(db), stil(std::make_shared<Zellstil>(farben, schrift)) {}
  // Kept across rebuilds: the owner sets the style of each.
  explicit Feldvorrat(Datenbank& db) : _db(db) {}

  void alle_laden() {
    if (_alle) return;
    _felder.clear();
    // Only the columns the list reads; each source's fields in field order.
    for (Zeile& zeile : _db.con.abfragen(u"SELECT artikel_id, name, selektor, selektor_alt, ist_preis, letzter_wert, "
                                         u"sortierung, id FROM feld ORDER BY artikel_id, sortierung, id"_s)) {
      const qint64 id = zeile.wert(0).ganz().value_or(0);
      _felder[id].push_back(std::move(zeile));
    }
    _alle = true;
  }

  // The extracts of every source, for both views (the store is kept across rebuilds): the
  // field counts (one aggregate), the tier fields and the retailer's name and number; the short
  // values come through the store's short-field reading (the last value in field order, as
  // everywhere). Field rows read already serve instead.
  void auszuege_laden() {
    if (_auszuege_alle || _alle || _such_alle) return;
    for (const Zeile& zeile : _db.con.abfragen(
             u"SELECT artikel_id, count(*), sum(CASE WHEN selektor IS NOT NULL AND selektor <> '' THEN 1 ELSE 0 END) "
             u"FROM feld GROUP BY artikel_id"_s)) {
      Feldauszug& auszug = _auszuege[zeile.wert(0).ganz().value_or(0)];
      auszug.anzahl = zeile.wert(1).ganz().value_or(0);
      auszug.eingerichtet = zeile.wert(2).ganz().value_or(0);
    }
    for (const auto& [id, werte] :
         _db._felder_kurz({FELD_STAFFELPREIS, FELD_STAFFELMENGE, FELD_HAENDLERNAME, FELD_HAENDLERNUMMER})) {
      Feldauszug& auszug = _auszuege[id];
      for (const auto& [name, wert] : werte) {
        if (name == FELD_STAFFELPREIS) auszug.staffelpreis = wert;
        else if (name == FELD_STAFFELMENGE) auszug.staffelmenge = wert;
        else if (name == FELD_HAENDLERNAME) auszug.haendlername = wert;
        else if (name == FELD_HAENDLERNUMMER) auszug.haendlernummer = wert;
      }
    }
    _auszuege_alle = true;
  }

  // For the search: name and last value of every field, in no particular order; with the
  // selector and the place, so that the extracts of the same rebuild come from these rows too.
  void suchfelder_laden() {
    if (_such_alle) return;
    _suchfelder.clear();
    for (Zeile& zeile : _db.con.abfragen(SUCHFELDER)) {
      const qint64 id = zeile.wert(0).ganz().value_or(0);
      _suchfelder[id].push_back(std::move(zeile));
    }
    _such_alle = true;
  }

  const std::vector<Zeile>& suchfelder(qint64 id) {
    if (_alle) return von(id);
    const auto it = _suchfelder.find(id);
    if (it != _suchfelder.end()) return it->second;
    if (_such_alle) return _leer;
    return _suchfelder.emplace(id, _db.con.abfragen(SUCHFELDER + u" WHERE artikel_id = ?"_s, {id})).first->second;
  }

  // Field names repeat from source to source: each is lower-cased once.
  QString klein(const QString& name) {
    auto it = _kleine_namen.constFind(name);
    if (it == _kleine_namen.constEnd()) it = _kleine_namen.insert(name, texte::klein(name));
    return *it;
  }

  const std::vector<Zeile>& von(qint64 id) {
    const auto it = _felder.find(id);
    if (it != _felder.end()) return it->second;
    if (_alle) return _leer;
    return _felder.emplace(id, _db.felder(id)).first->second;
  }

  const Feldauszug& auszug(qint64 id) {
    auto it = _auszuege.find(id);
    if (it != _auszuege.end()) return it->second;
    if (_auszuege_alle) return _leerer_auszug;
    if (_such_alle && !_alle) return _auszuege.emplace(id, auszug_aus(in_feldordnung(suchfelder(id)))).first->second;
    return _auszuege.emplace(id, auszug_aus(von(id))).first->second;
  }

  QString shop(const QString& url) { return _shops.von(url); }

  // db::effektive_preisbasis with the shop identity from the cache: a stated basis holds,
  // "auto" (or anything else) follows the shop.
  QString basis(const Wert& quell_basis, const QString& url) {
    const QString text = basis_text(quell_basis);
    auto it = _basen.constFind(text);
    if (it == _basen.constEnd()) {
      const QString gefaltet = texte::falten(texte::trimmen(text));
      it = _basen.insert(text, gefaltet == u"netto"_s || gefaltet == u"brutto"_s ? gefaltet : QString());
    }
    if (!it->isEmpty()) return *it;
    return db::NETTO_DOMAINS().contains(shop(url)) ? u"netto"_s : u"brutto"_s;
  }

  // The source's effective VAT rate; sources of one area and setting share it.
  double satz(const Zeile& quelle) {
    const QString schluessel = Datenbank::_wert(quelle, u"mwst_auto"_s).text() + QChar(0x1f) +
                               Datenbank::_wert(quelle, u"mwst_satz"_s).text() + QChar(0x1f) +
                               Datenbank::_wert(quelle, u"bereich"_s).text();
    auto it = _saetze.constFind(schluessel);
    if (it == _saetze.constEnd()) it = _saetze.insert(schluessel, _db._mwst_effektiv(quelle));
    return *it;
  }

  Quellspalten spalten;
  std::shared_ptr<const Zellstil> stil;  // shared with the cells, which outlive the rebuild

 private:
  inline static const QString SUCHFELDER =
      QStringLiteral("SELECT artikel_id, name, selektor, letzter_wert, sortierung, id FROM feld");

  // Rows of the search read in field order: by place (none first, as the engine sorts), then id.
  static std::vector<Zeile> in_feldordnung(std::vector<Zeile> felder) {
    const auto stelle = [](const Zeile& feld) {
      const Wert& platz = feld.wert(4);
      return std::tuple(!platz.ist_null(), platz.zahl().value_or(0.0), feld.wert(5).ganz().value_or(0));
    };
    std::stable_sort(felder.begin(), felder.end(),
                     [&stelle](const Zeile& a, const Zeile& b) { return stelle(a) < stelle(b); });
    return felder;
  }

  bool _alle = false;
  bool _such_alle = false;
  bool _auszuege_alle = false;
  // Node-based maps: references handed out stay valid while more are added.
  std::unordered_map<qint64, std::vector<Zeile>> _felder;
  std::unordered_map<qint64, std::vector<Zeile>> _suchfelder;
  std::unordered_map<qint64, Feldauszug> _auszuege;
  QHash<QString, QString> _kleine_namen;
  const std::vector<Zeile> _leer;
  const Feldauszug _leerer_auszug;
  Shopkennungen _shops;
  QHash<QString, QString> _basen;
  QHash<QString, double> _saetze;
};

namespace {

// Any search term in a field's name or last value (the names lower-cased through the store of
// the rebuild, when there is one).
bool felder_passen(const std::vector<Zeile>& felder, const QStringList& begriffe, Feldvorrat* vorrat) {
  for (const Zeile& feld : felder) {
    const QString name = text_von(feld, u"name"_s);
    if (!name.isEmpty() && klein_passt(vorrat ? vorrat->klein(name) : texte::klein(name), begriffe)) return true;
    if (text_passt(text_von(feld, u"letzter_wert"_s), begriffe)) return true;
  }
  return false;
}

// Lends the rebuild's sources to the plausibility panel for its length.
class Quellenleihe {
 public:
  Quellenleihe(const std::vector<Quelle>*& ziel, const std::vector<Quelle>* quellen) : _ziel(ziel), _vorher(ziel) {
    _ziel = quellen;
  }
  ~Quellenleihe() { _ziel = _vorher; }
  Quellenleihe(const Quellenleihe&) = delete;
  Quellenleihe& operator=(const Quellenleihe&) = delete;

 private:
  const std::vector<Quelle>*& _ziel;
  const std::vector<Quelle>* _vorher;
};

// Sets the window's store of the rebuild for its length.
class Vorratsdauer {
 public:
  Vorratsdauer(Feldvorrat*& ziel, Feldvorrat* vorrat) : _ziel(ziel), _vorher(ziel) { _ziel = vorrat; }
  ~Vorratsdauer() { _ziel = _vorher; }
  Vorratsdauer(const Vorratsdauer&) = delete;
  Vorratsdauer& operator=(const Vorratsdauer&) = delete;

 private:
  Feldvorrat*& _ziel;
  Feldvorrat* _vorher;
};

// ---- cells that write their texts when first asked ----------------------------------------------
//
// A list of thousands of rows shows a few dozen at a time. Each row keeps what it was built
// from (read from the store during the rebuild, never later: a cell may be painted after the
// store has closed) and writes its texts, colours and tooltips on the first question, which
// comes from painting, sizing a column, copying or exporting.

// A list view's rows: `wert` answers one role of one cell.
class Zeilenquelle {
 public:
  virtual ~Zeilenquelle() = default;
  virtual QVariant wert(int zeile, int spalte, int rolle) const = 0;
};

class Listenzelle : public QTableWidgetItem {
 public:
  static constexpr int ART = LISTENZELLE;

  Listenzelle(std::shared_ptr<const Zeilenquelle> quelle, int zeile, int spalte)
      : QTableWidgetItem(ART), _quelle(std::move(quelle)), _zeile(zeile), _spalte(spalte) {}

  // Points the cell at another row; whatever had been set on the cell itself goes.
  void umhaengen(const std::shared_ptr<const Zeilenquelle>& quelle, int zeile, int spalte) {
    static const QTableWidgetItem leer(ART);
    QTableWidgetItem::operator=(leer);
    _quelle = quelle;
    _zeile = zeile;
    _spalte = spalte;
  }

  QVariant data(int rolle) const override {
    // A value set on the cell itself comes first.
    const QVariant eigen = QTableWidgetItem::data(rolle);
    if (eigen.isValid() || !_quelle) return eigen;
    return _quelle->wert(_zeile, _spalte, rolle == Qt::EditRole ? Qt::DisplayRole : rolle);
  }

 private:
  std::shared_ptr<const Zeilenquelle> _quelle;
  int _zeile;
  int _spalte;
};

// Fills columns 1.. of a table row with the cells of row `platz` of `quelle`. A rebuild of
// thousands of rows would spend most of its time freeing and making cells: the list cells of
// the previous build are pointed at the new rows instead.
void listenzeile_setzen(ZoomTabelle* tabelle, int zeile, const std::shared_ptr<const Zeilenquelle>& quelle,
                        int platz) {
  for (int spalte = 1; spalte < tabelle->columnCount(); ++spalte) {
    QTableWidgetItem* alt = tabelle->item(zeile, spalte);
    if (alt && alt->type() == Listenzelle::ART) {
      static_cast<Listenzelle*>(alt)->umhaengen(quelle, platz, spalte);
      continue;
    }
    QTableWidgetItem* abgelegt = tabelle->abgelegte_zelle();
    if (abgelegt) static_cast<Listenzelle*>(abgelegt)->umhaengen(quelle, platz, spalte);
    tabelle->setItem(zeile, spalte, abgelegt ? abgelegt : new Listenzelle(quelle, platz, spalte));
  }
}

// Lays a list cell aside without the rows it pointed at, so the old build's data goes now.
void zelle_ablegen(ZoomTabelle* tabelle, QTableWidgetItem* zelle) {
  static_cast<Listenzelle*>(zelle)->umhaengen(nullptr, 0, 0);
  tabelle->zelle_ablegen(zelle);
}

QVariant als_variant(const QBrush& pinsel) { return QVariant::fromValue(pinsel); }
QVariant als_variant(const QFont& schrift) { return QVariant::fromValue(schrift); }
QVariant als_variant(Qt::Alignment ausrichtung) { return QVariant(static_cast<int>(ausrichtung)); }

// One flat-view row as read during the rebuild.
struct Flachzeile {
  Quelle quelle;
  Feldauszug felder;
  bool weitere = false;
  QString shop;
  QString basis;  // effective
  double satz = 19.0;
};

struct Flachtexte {
  std::array<QString, 16> text;
  QString status;
  bool veraltet = false;  // a price shows while the last read failed
  Aenderung wechsel;
  price_parse::Staffeln staffeln;
};

class Flachliste : public Zeilenquelle {
 public:
  Flachliste(std::vector<Flachzeile> zeilen, std::shared_ptr<const Zellstil> stil)
      : _zeilen(std::move(zeilen)), _stil(std::move(stil)), _texte(_zeilen.size()),
        _weitere_quelle(t(u"weitere Quelle"_s)) {}

  QVariant wert(int zeile, int spalte, int rolle) const override {
    using namespace mainwindow;
    if (zeile < 0 || zeile >= static_cast<int>(_zeilen.size()) || spalte < 0 || spalte >= 16) return {};
    const Betonung betonung = flach_betonung(spalte, *_stil);
    switch (rolle) {
      case Qt::DisplayRole:
        return texte(zeile).text[static_cast<std::size_t>(spalte)];
      case Qt::FontRole:
        return betonung.schrift ? als_variant(*betonung.schrift) : QVariant();
      case Qt::TextAlignmentRole:
        if (spalte == SPALTE_FELDER) return als_variant(RECHTS);
        return betonung.ausrichtung ? als_variant(*betonung.ausrichtung) : QVariant();
      case Qt::ForegroundRole: {
        QString farbe = betonung.farbe;
        if (spalte == SPALTE_BEZEICHNUNG && _zeilen[static_cast<std::size_t>(zeile)].weitere)
          farbe = u"schrift_leise"_s;
        else if (spalte == SPALTE_AENDERUNG)
          farbe = texte(zeile).wechsel.farbe;
        else if (spalte == SPALTE_STATUS)
          farbe = status_farbe(texte(zeile).status);
        else if (spalte == SPALTE_PREIS && texte(zeile).veraltet)
          farbe = u"schrift_zart"_s;
        return farbe.isEmpty() ? QVariant() : als_variant(_stil->farbe(farbe));
      }
      case Qt::ToolTipRole: {
        const Flachtexte& t_ = texte(zeile);
        if (spalte == SPALTE_AENDERUNG && !t_.wechsel.farbe.isEmpty() && !t_.wechsel.tipp.isEmpty())
          return layouthilfe::tipp(t_.wechsel.tipp);
        if (spalte == SPALTE_ADRESSE) return layouthilfe::tipp(t_.text[SPALTE_ADRESSE]);
        if (spalte == SPALTE_PREIS) {
          QStringList teile;
          if (t_.veraltet) teile << veraltet_tipp(t_.status);
          if (!t_.staffeln.empty()) teile << staffelzeilen(t_.staffeln);
          return teile.isEmpty() ? QVariant() : QVariant(layouthilfe::tipp(teile.join(u"\n\n"_s)));
        }
        return {};
      }
      default:
        return {};
    }
  }

 private:
  const Flachtexte& texte(int zeile) const {
    std::optional<Flachtexte>& fertig = _texte[static_cast<std::size_t>(zeile)];
    if (!fertig) fertig = schreiben(_zeilen[static_cast<std::size_t>(zeile)]);
    return *fertig;
  }

  Flachtexte schreiben(const Flachzeile& z) const {
    Quellspalten& sp = _spalten;
    const Quelle& q = z.quelle;
    Flachtexte ergebnis;
    const std::optional<double> letzter = sp.zahl(q, Quellspalten::letzter_preis);
    const Listenpreis preis = listenpreis(letzter, sp.wahr(q, Quellspalten::letzte_staffel),
                                          sp.wahr(q, Quellspalten::letzte_aktion), z.felder);
    const QString url = sp.text(q, Quellspalten::url);
    const Wert satz(z.satz);
    const std::optional<double> netto = db::preis_als_netto(preis.preis, z.basis, satz, url);
    const std::optional<double> brutto = db::preis_als_brutto(preis.preis, z.basis, satz, url);
    ergebnis.wechsel = aenderung(sp.wahr(q, Quellspalten::geaendert), sp.zahl(q, Quellspalten::vorheriger_preis), letzter);
    ergebnis.status = sp.text(q, Quellspalten::letzter_status);
    if (ergebnis.status.isEmpty()) ergebnis.status = u"neu"_s;
    ergebnis.veraltet = preis.preis && mainwindow::lesefehler(ergebnis.status);
    ergebnis.staffeln = preis.staffeln;

    const QString nummer = sp.text(q, Quellspalten::eigene_nummer);
    const QString name = sp.text(q, Quellspalten::bezeichnung);
    const QString bereich = sp.text(q, Quellspalten::bereich);
    const QString inhalt = sp.text(q, Quellspalten::inhalt);
    ergebnis.text = {
        QString(),
        z.weitere ? QString() : nummer,
        z.weitere ? u"└─ "_s + (name.isEmpty() ? _weitere_quelle : name) : (name.isEmpty() ? STRICH : name),
        (preis.preis ? format_de(preis.preis) : STRICH) + preis.markierung,
        ergebnis.wechsel.text,
        z.shop.isEmpty() ? STRICH : z.shop,
        Datenbank::profil_von(q),
        bereich.isEmpty() ? STRICH : bereich,
        mainwindow::status_mit_symbol(ergebnis.status),
        sp.text(q, Quellspalten::letzte_waehrung),
        z.felder.anzahl == 0 ? u"0"_s : von_text(z.felder.eingerichtet, z.felder.anzahl),
        zeit_text(sp.text(q, Quellspalten::letzte_pruefung)),
        url,
        netto ? format_de(netto) : STRICH,
        brutto ? format_de(brutto) : STRICH,
        inhalt.isEmpty() ? STRICH : inhalt,
    };
    return ergebnis;
  }

  std::vector<Flachzeile> _zeilen;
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

// The failure behind a group's best price when that price is only a kept one: every source
// that gives it failed its last read. Empty otherwise.
QString bester_lesefehler(const Gruppe& gruppe) {
  if (!gruppe.preis_veraltet || !gruppe.bester_preis) return {};
  QString status;
  for (const Quelle& quelle : gruppe.quellen) {
    const auto werte = gruppe._quell_werte.find(id_von(quelle));
    if (werte == gruppe._quell_werte.end() ||
        std::fabs(werte->second.brutto - *gruppe.bester_preis) >= db::PREIS_TOLERANZ)
      continue;
    const QString eigener = text_von(quelle, u"letzter_status"_s);
    if (!mainwindow::lesefehler(eigener)) return {};
    if (status.isEmpty()) status = eigener;
  }
  return status;
}

// The tooltips of a group row.
QString vk_tipp(const Gruppe& gruppe, const QString& waehrung) {
  return (gruppe.vk_preisbasis == u"netto"_s ? t(u"Netto"_s) : t(u"Brutto"_s)) + u": "_s +
         format_de(gruppe.eigener_preis) + u' ' + waehrung + u'\n' + t(u"Vergleichswert brutto"_s) + u": "_s +
         format_de(gruppe.eigener_preis_brutto) + u' ' + waehrung + u'\n' + t(u"MwSt."_s) + u": "_s +
         format_de(gruppe.mwst_satz) + u" %"_s;
}

QString bestpreis_tipp(const Gruppe& gruppe) {
  QString tipp = t(u"Brutto-Vergleichswert der günstigsten Marktquelle."_s);
  QStringList umrechnung;
  if (gruppe.umgerechnet) umrechnung << t(u"Gebindegröße umgerechnet"_s);
  if (gruppe.steuer_umgerechnet) umrechnung << t(u"Nettopreis mit MwSt. auf Brutto umgerechnet"_s);
  if (!umrechnung.isEmpty()) tipp += u'\n' + umrechnung.join(u" · "_s);
  if (!gruppe.beste_staffeln.empty())
    tipp += u"\n\n"_s + t(u"Preisstaffeln:"_s) + u'\n' + staffelzeilen(gruppe.beste_staffeln);
  return tipp;
}

// One line per source: shop, the price read and, with a factor, the quantity price, then the
// basis and the comparable gross value.
QString shop_tipp(const Gruppe& gruppe) {
  QStringList zeilen;
  for (const Quelle& quelle : gruppe.quellen) {
    const QString url = text_von(quelle, u"url"_s);
    const std::optional<double> letzter = zahl_von(quelle, u"letzter_preis"_s);
    QString teil = STRICH;
    if (letzter) {
      const double faktor = faktor_von(zahl_von(quelle, u"faktor"_s));
      const double mengenpreis = *letzter * faktor;
      teil = format_de(*letzter);
      if (std::fabs(faktor - 1.0) > db::PREIS_TOLERANZ)
        teil += u"  ×"_s + faktor_text(faktor) + u"  = "_s + format_de(mengenpreis);
      const QString basis = db::effektive_preisbasis(basis_text(Datenbank::_wert(quelle, u"quell_preisbasis"_s)), url);
      teil += u"  ("_s + t(basis) + u"; "_s + t(u"Vergleich brutto"_s) + u": "_s +
              format_de(db::preis_als_brutto(mengenpreis, basis, Wert(gruppe.mwst_satz), url)) + u')';
    }
    zeilen << db::domain_von(url) + u": "_s + teil;
  }
  return zeilen.join(u'\n');
}

// The grouped view's group rows; `zeile` in `wert` is the group's place in the list.
class Gruppenliste : public Zeilenquelle {
 public:
  Gruppenliste(std::vector<Gruppe> gruppen, std::vector<Gruppenzeile> zeilen, std::shared_ptr<const Zellstil> stil,
               QString waehrung)
      : gruppen(std::move(gruppen)), _zeilen(std::move(zeilen)), _stil(std::move(stil)),
        _waehrung(std::move(waehrung)), _texte(this->gruppen.size()) {}

  QVariant wert(int zeile, int spalte, int rolle) const override {
    using namespace mainwindow;
    if (zeile < 0 || zeile >= static_cast<int>(gruppen.size()) || spalte < 0 || spalte >= 17) return {};
    const Gruppe& gruppe = gruppen[static_cast<std::size_t>(zeile)];
    switch (rolle) {
      case Qt::DisplayRole:
        return texte(zeile)[static_cast<std::size_t>(spalte)];
      case Qt::FontRole:
        if (spalte == GRUPPE_NUMMER || spalte == GRUPPE_SHOPNUMMER) return als_variant(_stil->fest);
        if (spalte == GRUPPE_BESTER_PREIS || spalte == GRUPPE_VK) return als_variant(_stil->fett);
        return {};
      case Qt::TextAlignmentRole:
        if (spalte == GRUPPE_BESTER_PREIS || spalte == GRUPPE_HOECHSTER || spalte == GRUPPE_SPANNE ||
            spalte == GRUPPE_VK)
          return als_variant(RECHTS);
        if (spalte == GRUPPE_QUELLEN) return als_variant(LINKS);
        return {};
      case Qt::ForegroundRole: {
        QString farbe;
        if (spalte == GRUPPE_NUMMER || spalte == GRUPPE_BEREICH || spalte == GRUPPE_INHALT || spalte == GRUPPE_QUELLEN)
          farbe = u"schrift_leise"_s;
        else if (spalte == GRUPPE_SHOPNUMMER || spalte == GRUPPE_HOECHSTER || spalte == GRUPPE_POSITION)
          farbe = u"schrift_zart"_s;
        else if (spalte == GRUPPE_VERFUEGBAR)
          farbe = verfuegbarkeit(gruppe).second;
        else if (spalte == GRUPPE_VK && gruppe.position == 1)
          farbe = u"gut"_s;
        else if (spalte == GRUPPE_BESTER_PREIS && !_zeilen[static_cast<std::size_t>(zeile)].bester_lesefehler.isEmpty())
          farbe = u"schrift_zart"_s;
        return farbe.isEmpty() ? QVariant() : als_variant(_stil->farbe(farbe));
      }
      case Qt::ToolTipRole:
        if (spalte == GRUPPE_QUELLEN) return t(u"Klicken, um die einzelnen Quellen auf- oder zuzuklappen."_s);
        if (spalte == GRUPPE_VERFUEGBAR) return t(u"Zustand der letzten Abfrage über alle Quellen dieses Artikels."_s);
        if (spalte == GRUPPE_VK)
          return gruppe.eigener_preis ? QVariant(layouthilfe::tipp(vk_tipp(gruppe, _waehrung))) : QVariant();
        if (spalte == GRUPPE_SHOP) return layouthilfe::tipp(shop_tipp(gruppe));
        if (spalte == GRUPPE_BESTER_PREIS) {
          const QString& fehler = _zeilen[static_cast<std::size_t>(zeile)].bester_lesefehler;
          return layouthilfe::tipp(fehler.isEmpty() ? bestpreis_tipp(gruppe)
                                                    : veraltet_tipp(fehler) + u"\n\n"_s + bestpreis_tipp(gruppe));
        }
        return {};
      default:
        return {};
    }
  }

  const std::vector<Gruppe> gruppen;

 private:
  const std::array<QString, 17>& texte(int zeile) const {
    std::optional<std::array<QString, 17>>& fertig = _texte[static_cast<std::size_t>(zeile)];
    if (!fertig) fertig = schreiben(gruppen[static_cast<std::size_t>(zeile)], _zeilen[static_cast<std::size_t>(zeile)]);
    return *fertig;
  }

  static std::array<QString, 17> schreiben(const Gruppe& gruppe, const Gruppenzeile& zeile) {
    using namespace mainwindow;
    std::array<QString, 17> text;
    QString name = gruppe.bezeichnung.isEmpty() ? STRICH : gruppe.bezeichnung;
    if (!zeile.haendlername.isEmpty() && zeile.haendlername != gruppe.bezeichnung) name += TRENNER + zeile.haendlername;
    text[GRUPPE_BEZEICHNUNG] = (zeile.offen ? u"▾"_s : u"▸"_s) + u"  "_s + name;
    text[GRUPPE_NUMMER] = gruppe.eigene_nummer;
    text[GRUPPE_BEREICH] = gruppe.bereich.isEmpty() ? STRICH : gruppe.bereich;
    text[GRUPPE_VK] = gruppe.eigener_preis
                          ? format_de(gruppe.eigener_preis) + u' ' + t(gruppe.vk_preisbasis == u"netto"_s ? u"netto"_s
                                                                                                         : u"brutto"_s)
                          : STRICH;
    QString marke;
    if (gruppe.bester_aktion)
      marke = u"  · "_s + t(u"Aktion"_s);
    else if (gruppe.bester_staffel)
      marke = u"  · "_s + t(u"Staffel"_s) +
              (gruppe.beste_staffelmenge.isEmpty() ? QString() : u' ' + t(u"ab"_s) + u' ' + gruppe.beste_staffelmenge);
    text[GRUPPE_BESTER_PREIS] = (gruppe.bester_preis ? format_de(gruppe.bester_preis) : STRICH) + marke;
    text[GRUPPE_SPANNE] =
        gruppe.spanne && std::fabs(*gruppe.spanne) > db::PREIS_TOLERANZ ? format_de(gruppe.spanne) : STRICH;
    text[GRUPPE_SHOP] = gruppe.bester_shop.isEmpty() ? STRICH : gruppe.bester_shop;
    text[GRUPPE_QUELLEN] = von_text(gruppe.mit_preis, gruppe.anzahl_quellen);
    text[GRUPPE_VERFUEGBAR] = verfuegbarkeit(gruppe).first;
    text[GRUPPE_INHALT] = gruppe.gebinde.isEmpty() ? STRICH : gruppe.gebinde;
    text[GRUPPE_SHOPNUMMER] = gruppe.anzahl_quellen == 1 && !gruppe.shopnummer.isEmpty() ? gruppe.shopnummer : STRICH;
    text[GRUPPE_HOECHSTER] = gruppe.hoechster_preis ? format_de(gruppe.hoechster_preis) : STRICH;
    const int gerankt = gruppe.mit_preis > 0 ? gruppe.mit_preis : gruppe.mit_letztem_preis;
    text[GRUPPE_POSITION] = gruppe.position ? von_text(*gruppe.position, gerankt + 1) : STRICH;
    text[GRUPPE_NOTIZ] = gruppe.notiz;
    text[GRUPPE_BESTER_NETTO] = gruppe.bester_netto ? format_de(gruppe.bester_netto) : STRICH;
    text[GRUPPE_HOECHSTER_NETTO] = gruppe.hoechster_netto ? format_de(gruppe.hoechster_netto) : STRICH;
    return text;
  }

  std::vector<Gruppenzeile> _zeilen;
  std::shared_ptr<const Zellstil> _stil;
  QString _waehrung;
  mutable std::vector<std::optional<std::array<QString, 17>>> _texte;
};

// Frees on a worker thread what a rebuild let go: freeing the rows of tens of thousands of
// sources would otherwise cost the keystroke that replaced them tens of milliseconds. Only
// plain data goes this way; what holds fonts (the cell styles) is let go on the GUI thread.
template <typename T>
void nebenher_freigeben(T daten) {
  auto halter = std::make_shared<T>(std::move(daten));
  QThreadPool::globalInstance()->start([halter]() mutable { halter.reset(); });
}

}  // namespace

struct Listenvorrat {
  const Datenbank* datenbank = nullptr;
  Verbindung::Stand stand;
  // Held by a running rebuild as well, so that one started inside it cannot free them.
  std::shared_ptr<const std::vector<Quelle>> quellen;
  std::shared_ptr<Feldvorrat> felder;
  // Per source its group key, and the counts that ignore the filters.
  std::vector<QString> schluessel;
  qsizetype artikel = 0, geaenderte_quellen = 0, geaenderte_artikel = 0;
  // The rows the table shows now; the next rebuild hands them to the worker once no cell
  // points at them any more.
  std::shared_ptr<const Zeilenquelle> liste;
  // Every cell style still in use by rows (or by rows being freed): fonts are let go here, on
  // the GUI thread, once nothing else holds them.
  std::vector<std::shared_ptr<const Zellstil>> stile;

  bool gilt_fuer(const Datenbank* db, const Verbindung::Stand& jetzt) const {
    return quellen && felder && datenbank == db && stand == jetzt;
  }

  // Reads all sources and works out what every rebuild on them counts alike.
  void lesen(Datenbank& db, const Verbindung::Stand& jetzt) {
    loslassen();
    quellen = std::make_shared<const std::vector<Quelle>>(db.alle_artikel());
    felder = std::make_shared<Feldvorrat>(db);
    QSet<QString> alle_artikel, geaenderte;
    geaenderte_quellen = 0;
    schluessel.reserve(quellen->size());
    Quellspalten& sp = felder->spalten;
    for (const Quelle& quelle : *quellen) {
      schluessel.push_back(schluessel_von(sp.text(quelle, Quellspalten::eigene_nummer)));
      alle_artikel.insert(schluessel.back());
      if (sp.wahr(quelle, Quellspalten::geaendert)) {
        ++geaenderte_quellen;
        geaenderte.insert(schluessel.back());
      }
    }
    artikel = alle_artikel.size();
    geaenderte_artikel = geaenderte.size();
    datenbank = &db;
    stand = jetzt;
  }

  void loslassen() {
    datenbank = nullptr;
    if (quellen) nebenher_freigeben(std::move(quellen));
    quellen.reset();
    if (!schluessel.empty()) nebenher_freigeben(std::move(schluessel));
    schluessel.clear();
    if (felder) nebenher_freigeben(std::move(felder));
    felder.reset();
  }

  std::shared_ptr<const Zellstil> stil(const Farben& farben, const QFont& schrift) {
    std::erase_if(stile, [](const std::shared_ptr<const Zellstil>& s) { return s.use_count() == 1; });
    auto neu = std::make_shared<const Zellstil>(farben, schrift);
    stile.push_back(neu);
    return neu;
  }
};

namespace {

// Where the user stood in the list before a rebuild: the current cell's row by what it means
// (a group by its key, any other row by its source id), its column and the scroll position.
struct Standort {
  bool auswahl = false;  // something was selected (the rebuild clears that quietly)
  std::optional<qint64> id;
  QString schluessel;    // of a group row, else empty
  int spalte = -1;
  int spaltenzahl = 0;
  int hoch = 0, quer = 0;
};

std::optional<Standort> standort_merken(const QTableWidget* tabelle) {
  Standort standort;
  standort.auswahl = tabelle->selectionModel() && tabelle->selectionModel()->hasSelection();
  if (!standort.auswahl) return standort;
  const QModelIndex aktuell = tabelle->currentIndex();
  if (aktuell.isValid() && tabelle->selectionModel()->isSelected(aktuell))
    if (const QTableWidgetItem* erste = tabelle->item(aktuell.row(), mainwindow::SPALTE_HAKEN)) {
      const QVariant id = erste->data(ROLLE_ID);
      if (id.isValid()) standort.id = id.toLongLong();
      standort.schluessel = erste->data(ROLLE_SCHLUESSEL).toString();
      standort.spalte = aktuell.column();
      standort.spaltenzahl = tabelle->columnCount();
    }
  standort.hoch = tabelle->verticalScrollBar()->value();
  standort.quer = tabelle->horizontalScrollBar()->value();
  return standort;
}

// The row that now holds what the row before meant: the group of that key, else the row of
// that one source, else the group that holds it; -1 when it is gone.
int zeile_finden(const QTableWidget* tabelle, const Standort& standort, bool gruppenansicht) {
  const auto erste = [tabelle](int zeile) { return tabelle->item(zeile, mainwindow::SPALTE_HAKEN); };
  if (gruppenansicht && !standort.schluessel.isEmpty())
    for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile)
      if (const QTableWidgetItem* e = erste(zeile); e && e->data(ROLLE_SCHLUESSEL).toString() == standort.schluessel)
        return zeile;
  if (!standort.id) return -1;
  int gruppe = -1;
  for (int zeile = 0; zeile < tabelle->rowCount(); ++zeile) {
    const QTableWidgetItem* e = erste(zeile);
    if (!e) continue;
    if (!e->data(ROLLE_SCHLUESSEL).isValid()) {
      if (e->data(ROLLE_ID).toLongLong() == *standort.id) return zeile;
    } else if (gruppe < 0 && e->data(ROLLE_IDS).toList().contains(QVariant::fromValue(*standort.id))) {
      gruppe = zeile;
    }
  }
  return gruppe;
}

// Selects again the row the user stood on, which reloads the details once; when it is gone,
// the cleared selection is announced once instead.
void standort_wiederherstellen(QTableWidget* tabelle, const Standort& standort, bool gruppenansicht) {
  if (!standort.auswahl) return;
  const int zeile = zeile_finden(tabelle, standort, gruppenansicht);
  if (zeile < 0) {
    emit tabelle->itemSelectionChanged();
    return;
  }
  int spalte = standort.spaltenzahl == tabelle->columnCount() ? standort.spalte : -1;
  if (spalte < 0 || spalte >= tabelle->columnCount() || tabelle->isColumnHidden(spalte))
    spalte = gruppenansicht ? mainwindow::GRUPPE_BEZEICHNUNG : mainwindow::SPALTE_BEZEICHNUNG;
  if (tabelle->isColumnHidden(spalte)) spalte = mainwindow::SPALTE_HAKEN;
  tabelle->verticalScrollBar()->setValue(standort.hoch);
  tabelle->horizontalScrollBar()->setValue(standort.quer);
  tabelle->setCurrentCell(zeile, spalte, QItemSelectionModel::ClearAndSelect);
  tabelle->scrollTo(tabelle->model()->index(zeile, spalte), QAbstractItemView::EnsureVisible);
}

}  // namespace

namespace mainwindow {

int zoom_aus_einstellung(const QString& text) {
  bool ok = false;
  const qint64 wert = texte::trimmen(text).toLongLong(&ok);
  return zoom_runden(ok ? wert : 100);
}

}  // namespace mainwindow

// ---- loading ---------------------------------------------------------------------------------

void Hauptfenster::tabelle_laden() {
  if (_filter_sperre || !_datenbank_offen()) return;
  const std::optional<Standort> vorher = tabelle ? standort_merken(tabelle) : std::nullopt;
  _tabelle_baut = true;
  try {
    _tabelle_laden();
  } catch (...) {
    _tabelle_baut = false;
    if (vorher && vorher->auswahl) emit tabelle->itemSelectionChanged();
    throw;
  }
  _tabelle_baut = false;
  _haken_stand_veraltet();
  if (vorher) standort_wiederherstellen(tabelle, *vorher, _ansicht() == u"gruppe"_s);
  // Without a selection before, no selection signal follows: the details are refreshed here,
  // ribbon included, so that they show nothing meant from the first load on.
  if (vorher && !vorher->auswahl && feldtabelle)
    detail_anzeigen();
  else if (!baender.empty())
    band_zustand();
}

Listenvorrat& Hauptfenster::_listenvorrat_holen() {
  if (!_listenvorrat) _listenvorrat = std::make_shared<Listenvorrat>();
  Listenvorrat& vorrat = *_listenvorrat;
  const Verbindung::Stand stand = db->con.stand();
  if (!vorrat.gilt_fuer(db.get(), stand)) vorrat.lesen(*db, stand);
  if (!_listenvorrat_uhr) {
    _listenvorrat_uhr = new QTimer(this);
    _listenvorrat_uhr->setSingleShot(true);
    _listenvorrat_uhr->setInterval(60'000);
    connect(_listenvorrat_uhr, &QTimer::timeout, this, [this] {
      if (_listenvorrat) _listenvorrat->loslassen();
    });
  }
  _listenvorrat_uhr->start();
  return vorrat;
}

void Hauptfenster::_tabelle_laden() {
  Listenvorrat& gemerkt = _listenvorrat_holen();
  const std::shared_ptr<const std::vector<Quelle>> alle = gemerkt.quellen;
  const std::shared_ptr<Feldvorrat> felder_gehalten = gemerkt.felder;
  const std::vector<Quelle>& quellen = *alle;

  QStringList suchbegriffe = _suchbegriffe;
  if (suche) {
    const QString getippt = texte::klein(texte::trimmen(suche->text()));
    if (!getippt.isEmpty() && !suchbegriffe.contains(getippt)) suchbegriffe << getippt;
  }
  const QString zustand = filterwert(filter_zustand);
  const bool filter_aktiv = !suchbegriffe.isEmpty() || !filterwert(filter_shop).isEmpty() ||
                            !filterwert(filter_bereich).isEmpty() || !filterwert(filter_profil).isEmpty() ||
                            !zustand.isEmpty() || _aktiver_lauffilter_ids.has_value();
  if (btn_filter_weg) btn_filter_weg->setEnabled(filter_aktiv);
  _filterchips_aktualisieren();

  Feldvorrat& vorrat = *felder_gehalten;
  vorrat.stil = gemerkt.stil(farben, tabelle ? tabelle->font() : QFont());
  const Vorratsdauer dauer(_feldvorrat, &vorrat);
  const bool einzeln = _ansicht() == u"einzeln"_s;
  // Search and the set-up filter look at every source's fields; the other filters at none.
  // The set-up filter needs whole field rows, the search only names and values.
  const bool einrichtung = zustand == u"unmarkiert"_s;
  const bool suchen = !suchbegriffe.isEmpty();
  static const std::vector<Zeile> keine_felder;
  static const QStringList keine_begriffe;
  Quellspalten& sp = vorrat.spalten;

  // The search tests the source's own columns first: only the sources that miss there need
  // their fields read and tested (the result is the same OR over all texts).
  std::vector<char> eigene_treffer;
  std::size_t ohne_treffer = 0;
  if (suchen && !einrichtung) {
    eigene_treffer.reserve(quellen.size());
    for (const Quelle& quelle : quellen) {
      const bool treffer = text_passt(sp.text(quelle, Quellspalten::eigene_nummer), suchbegriffe) ||
                           text_passt(sp.text(quelle, Quellspalten::bezeichnung), suchbegriffe) ||
                           text_passt(sp.text(quelle, Quellspalten::url), suchbegriffe) ||
                           text_passt(sp.text(quelle, Quellspalten::bereich), suchbegriffe);
      eigene_treffer.push_back(treffer ? 1 : 0);
      if (!treffer) ++ohne_treffer;
    }
  }
  if (einrichtung && quellen.size() > EINZELN_BIS)
    vorrat.alle_laden();
  else if (ohne_treffer > EINZELN_BIS)
    vorrat.suchfelder_laden();

  const qsizetype geaenderte_quellen = gemerkt.geaenderte_quellen;
  // Only the search needs no other filter; the set-up filter goes through whole field rows.
  const bool andere_filter = !filterwert(filter_shop).isEmpty() || !filterwert(filter_bereich).isEmpty() ||
                             !filterwert(filter_profil).isEmpty() || !zustand.isEmpty();
  QSet<QString> sichtbare_artikel;
  // The places of the kept sources: every source stays whole until the plausibility panel has
  // seen them all.
  std::vector<std::size_t> behalten_platz;
  behalten_platz.reserve(quellen.size());
  const qsizetype gesamt = static_cast<qsizetype>(quellen.size());
  for (std::size_t platz = 0; platz < quellen.size(); ++platz) {
    const Quelle& quelle = quellen[platz];
    const qint64 id = sp.von(quelle, Quellspalten::id).ganz().value_or(0);
    if (einrichtung) {
      if (!_passt_zum_filter(quelle, vorrat.von(id), suchbegriffe)) continue;
    } else {
      // A source that missed in its own columns can only match in its fields.
      const bool eigener_treffer = !eigene_treffer.empty() && eigene_treffer[platz];
      if (suchen && !eigener_treffer && !felder_passen(vorrat.suchfelder(id), suchbegriffe, &vorrat)) continue;
      if (andere_filter && !_passt_zum_filter(quelle, keine_felder, keine_begriffe)) continue;
    }
    if (_aktiver_lauffilter_ids && !_aktiver_lauffilter_ids->count(id)) continue;
    sichtbare_artikel.insert(gemerkt.schluessel[platz]);
    behalten_platz.push_back(platz);
  }

  // Counter line: articles are group keys; the change count ignores the filters.
  const QString teil_artikel =
      anzahl_text(qsizetype(sichtbare_artikel.size()), gemerkt.artikel, u"1 Artikel"_s, u"{zahl} Artikel"_s,
                  u"{sichtbar} von 1 Artikel"_s, u"{sichtbar} von {gesamt} Artikeln"_s);
  const QString teil_quellen =
      anzahl_text(qsizetype(behalten_platz.size()), gesamt, u"1 Quelle"_s, u"{zahl} Quellen"_s,
                  u"{sichtbar} von 1 Quelle"_s, u"{sichtbar} von {gesamt} Quellen"_s);
  QStringList teile = einzeln ? QStringList{teil_quellen, teil_artikel} : QStringList{teil_artikel, teil_quellen};
  if (geaenderte_quellen > 0) {
    const qsizetype zahl = einzeln ? geaenderte_quellen : gemerkt.geaenderte_artikel;
    const QString eins = einzeln ? u"1 Quelle geändert"_s : u"1 Artikel geändert"_s;
    const QString viele = einzeln ? u"{zahl} Quellen geändert"_s : u"{zahl} Artikel geändert"_s;
    teile << (zahl == 1 ? t(eins) : t(viele).replace(u"{zahl}"_s, QString::number(zahl)));
  }
  if (zaehler) zaehler->setText(teile.join(TRENNER));
  if (btn_quittieren) btn_quittieren->setEnabled(geaenderte_quellen > 0);

  _oberflaeche_anpassen();
  if (pruefliste) {
    // Lent only while they are what the store holds: the rebuild may have written a setting
    // meanwhile, and the panel keeps what it makes of them under the store's present mark.
    const Quellenleihe leihe(_aufbau_quellen, gemerkt.stand == db->con.stand() ? &quellen : nullptr);
    pruefungen_anzeigen();
  }
  if (!tabelle) return;
  std::vector<Quelle> behalten;
  behalten.reserve(behalten_platz.size());
  for (const std::size_t platz : behalten_platz) behalten.push_back(quellen[platz]);

  if (!einzeln) {
    _gruppen_zeigen(std::move(behalten));
    return;
  }

  // Flat view: each row takes along what it needs of its fields and shop; the texts follow
  // when the row is first shown or read.
  std::vector<Quelle> daten = _daten_sortieren(std::move(behalten));
  if (daten.size() > EINZELN_BIS) vorrat.auszuege_laden();
  std::vector<Flachzeile> flach;
  flach.reserve(daten.size());
  QString vorige_nummer;
  for (Quelle& quelle : daten) {
    Flachzeile zeile;
    const QString nummer = schluessel_von(sp.text(quelle, Quellspalten::eigene_nummer));
    zeile.weitere = !nummer.isEmpty() && !flach.empty() && nummer == vorige_nummer;
    vorige_nummer = nummer;
    zeile.felder = vorrat.auszug(sp.von(quelle, Quellspalten::id).ganz().value_or(0));
    const QString url = sp.text(quelle, Quellspalten::url);
    zeile.shop = vorrat.shop(url);
    zeile.basis = vorrat.basis(sp.von(quelle, Quellspalten::quell_preisbasis), url);
    zeile.satz = vorrat.satz(quelle);
    zeile.quelle = std::move(quelle);
    flach.push_back(std::move(zeile));
  }
  std::vector<std::pair<qint64, QString>> kennung;  // id and own number of each row, for column 0
  kennung.reserve(flach.size());
  for (const Flachzeile& zeile : flach)
    kennung.emplace_back(sp.von(zeile.quelle, Quellspalten::id).ganz().value_or(0),
                         sp.text(zeile.quelle, Quellspalten::eigene_nummer));
  const std::shared_ptr<const Zeilenquelle> liste = std::make_shared<const Flachliste>(std::move(flach), vorrat.stil);

  std::shared_ptr<const Zeilenquelle> vorige = std::exchange(gemerkt.liste, liste);
  const QStringList& spalten = mainwindow::SPALTEN();
  {
    const Neuaufbau aufbau(tabelle, spalten, static_cast<int>(kennung.size()),
                           [this](QTableWidgetItem* z) { zelle_ablegen(tabelle, z); });
    for (int zeile = 0; zeile < static_cast<int>(kennung.size()); ++zeile) {
      listenzeile_setzen(tabelle, zeile, liste, zeile);
      _haken_setzen(zeile);
      if (QTableWidgetItem* erste = tabelle->item(zeile, mainwindow::SPALTE_HAKEN)) {
        erste->setData(ROLLE_ID, kennung[static_cast<std::size_t>(zeile)].first);
        erste->setData(ROLLE_NUMMER, kennung[static_cast<std::size_t>(zeile)].second);
      }
    }
  }
  if (vorige) nebenher_freigeben(std::move(vorige));
  _spalten_einrichten(spalten, mainwindow::SPALTE_BEZEICHNUNG);
}

bool Hauptfenster::_passt_zum_filter(const Zeile& eintrag, const std::vector<Zeile>& felder,
                                     const QStringList& suchbegriffe) {
  if (!suchbegriffe.isEmpty()) {
    // Several terms widen the result: any term in any of the lower-cased texts.
    const auto passt = [&suchbegriffe](const QString& text) { return text_passt(text, suchbegriffe); };
    bool gefunden = passt(text_von(eintrag, u"eigene_nummer"_s)) || passt(text_von(eintrag, u"bezeichnung"_s)) ||
                    passt(text_von(eintrag, u"url"_s)) || passt(text_von(eintrag, u"bereich"_s));
    if (!gefunden && !felder_passen(felder, suchbegriffe, _feldvorrat)) return false;
  }
  const QString shop = filterwert(filter_shop);
  if (!shop.isEmpty()) {
    const QString url = text_von(eintrag, u"url"_s);
    if ((_feldvorrat ? _feldvorrat->shop(url) : db::domain_von(url)) != shop) return false;
  }
  const QString bereich = filterwert(filter_bereich);
  if (!bereich.isEmpty() && text_von(eintrag, u"bereich"_s) != bereich) return false;
  const QString profil = filterwert(filter_profil);
  if (!profil.isEmpty() && Datenbank::profil_von(eintrag) != profil) return false;

  const QString zustand = filterwert(filter_zustand);
  if (zustand.isEmpty()) return true;
  QString status = text_von(eintrag, u"letzter_status"_s);
  if (status.isEmpty()) status = u"neu"_s;
  if (zustand == u"geaendert"_s) return wahr_von(eintrag, u"geaendert"_s);
  if (zustand == u"pruefen"_s) return status == u"prüfen"_s;
  if (zustand == u"fehler"_s) return status != u"ok"_s && status != u"neu"_s && status != u"prüfen"_s;
  if (zustand == u"unmarkiert"_s) {
    Feldsatz satz;
    satz.reserve(felder.size());
    for (const Zeile& feld : felder) satz.push_back(Feld::aus_zeile(feld));
    return db->artikel_einrichtung_offen(eintrag, satz);
  }
  return true;
}

void Hauptfenster::_zelle_betonen(QTableWidgetItem* eintrag, int spalte) {
  // The flat view's cells answer these roles themselves (Listenzelle); this sets the same
  // emphasis on a cell made elsewhere.
  const Zellstil eigener(farben, tabelle ? tabelle->font() : eintrag->font());
  const Zellstil& stil = _feldvorrat ? *_feldvorrat->stil : eigener;
  const Betonung betonung = flach_betonung(spalte, stil);
  if (betonung.schrift) eintrag->setFont(*betonung.schrift);
  if (betonung.ausrichtung) eintrag->setTextAlignment(*betonung.ausrichtung);
  if (!betonung.farbe.isEmpty()) eintrag->setForeground(stil.farbe(betonung.farbe));
}

void Hauptfenster::_filterlisten_fuellen() {
  if (!_datenbank_offen()) return;
  _filter_sperre = true;
  try {
    const QString shop = filter_shop->currentData().toString();
    filter_shop->clear();
    filter_shop->addItem(t(u"Alle Händler"_s), QString());
    for (const auto& [domain, anzahl] : db->alle_domains())
      filter_shop->addItem(domain + u"  ("_s + QString::number(anzahl) + u')', domain);
    auswahl_wiederherstellen(filter_shop, shop);

    const QString profil = filter_profil->currentData().toString();
    filter_profil->clear();
    filter_profil->addItem(t(u"Alle Profile"_s), QString());
    for (const Zeile& zeile : db->profile()) {
      const QString name = zeile.text(u"name"_s);
      filter_profil->addItem(name + u"  ("_s + QString::number(zeile.ganz(u"artikel"_s).value_or(0)) + u')', name);
    }
    auswahl_wiederherstellen(filter_profil, profil);

    const QString bereich = filter_bereich->currentData().toString();
    filter_bereich->clear();
    filter_bereich->addItem(t(u"Alle Bereiche"_s), QString());
    for (const QString& name : db->alle_bereiche()) filter_bereich->addItem(name, name);
    auswahl_wiederherstellen(filter_bereich, bereich);
  } catch (...) {
    _filter_sperre = false;
    throw;
  }
  _filter_sperre = false;
}

// ---- grouped view ------------------------------------------------------------------------------

QString Hauptfenster::_gruppenschluessel(const Gruppe& gruppe) { return schluessel_von(gruppe.eigene_nummer); }

QString Hauptfenster::_haendler_bezeichnung(const Zeile& quelle) {
  const qint64 id = id_von(quelle);
  return texte::trimmen(_feldvorrat ? _feldvorrat->auszug(id).haendlername : auszug_aus(db->felder(id)).haendlername);
}

QString Hauptfenster::_shop_artikelnummer(const Zeile& quelle) {
  const qint64 id = id_von(quelle);
  return texte::trimmen(_feldvorrat ? _feldvorrat->auszug(id).haendlernummer
                                    : auszug_aus(db->felder(id)).haendlernummer);
}

std::pair<QString, QString> Hauptfenster::_verfuegbarkeit(const Gruppe& gruppe) { return verfuegbarkeit(gruppe); }

void Hauptfenster::_gruppen_zeigen(std::vector<Zeile> daten) {
  using namespace mainwindow;
  std::vector<Gruppe> gruppen = _liste_sortieren(db->gruppen_uebersicht(std::move(daten)));

  std::optional<Feldvorrat> eigener_vorrat;
  if (!_feldvorrat) eigener_vorrat.emplace(*db, farben, tabelle->font());
  const Vorratsdauer dauer(_feldvorrat, _feldvorrat ? _feldvorrat : &*eigener_vorrat);
  Feldvorrat& vorrat = *_feldvorrat;

  // Fields are read for single-source groups (the retailer's name) and opened groups.
  std::size_t mit_feldern = 0;
  int zeilen = 0;
  for (const Gruppe& gruppe : gruppen) {
    const bool offen = _offene_gruppen.count(_gruppenschluessel(gruppe)) > 0;
    zeilen += 1 + (offen ? gruppe.anzahl_quellen : 0);
    if (offen || gruppe.anzahl_quellen == 1) mit_feldern += gruppe.quellen.size();
  }
  if (mit_feldern > EINZELN_BIS) vorrat.auszuege_laden();
  std::vector<Gruppenzeile> angaben;
  angaben.reserve(gruppen.size());
  for (const Gruppe& gruppe : gruppen) {
    Gruppenzeile angabe;
    angabe.offen = _offene_gruppen.count(_gruppenschluessel(gruppe)) > 0;
    if (gruppe.anzahl_quellen == 1) angabe.haendlername = _haendler_bezeichnung(gruppe.quellen.front());
    angabe.bester_lesefehler = bester_lesefehler(gruppe);
    angaben.push_back(std::move(angabe));
  }
  const auto liste =
      std::make_shared<const Gruppenliste>(std::move(gruppen), std::move(angaben), vorrat.stil, _heim_waehrung());

  std::shared_ptr<const Zeilenquelle> vorige;
  if (_listenvorrat) vorige = std::exchange(_listenvorrat->liste, liste);
  const QStringList& spalten = GRUPPEN_SPALTEN();
  {
    const Neuaufbau aufbau(tabelle, spalten, zeilen, [this](QTableWidgetItem* z) { zelle_ablegen(tabelle, z); });
    if (QTableWidgetItem* kopf = tabelle->horizontalHeaderItem(GRUPPE_BESTER_PREIS))
      kopf->setText(t(u"Bester Preis brutto"_s));

    int zeile = 0;
    for (std::size_t platz = 0; platz < liste->gruppen.size(); ++platz) {
      const Gruppe& gruppe = liste->gruppen[platz];
      listenzeile_setzen(tabelle, zeile, liste, static_cast<int>(platz));
      _haken_setzen(zeile);
      if (QTableWidgetItem* erste = tabelle->item(zeile, SPALTE_HAKEN)) {
        QVariantList ids;
        ids.reserve(static_cast<qsizetype>(gruppe.ids.size()));
        for (qint64 id : gruppe.ids) ids << QVariant::fromValue(id);
        erste->setData(ROLLE_ID, gruppe.ids.empty() ? QVariant() : QVariant::fromValue(gruppe.ids.front()));
        erste->setData(ROLLE_IDS, ids);
        erste->setData(ROLLE_SCHLUESSEL, _gruppenschluessel(gruppe));
      }
      ++zeile;
      if (_offene_gruppen.count(_gruppenschluessel(gruppe)) == 0) continue;
      for (const Quelle& quelle : gruppe.quellen) _quellenzeile(zeile++, quelle, gruppe);
    }
  }
  if (vorige) nebenher_freigeben(std::move(vorige));
  _spalten_einrichten(spalten, GRUPPE_BEZEICHNUNG);
}

void Hauptfenster::_quellenzeile(int zeile, const Zeile& quelle, const Gruppe& gruppe) {
  using namespace mainwindow;
  const Zellstil eigener(farben, tabelle->font());
  const Zellstil& stil = _feldvorrat ? *_feldvorrat->stil : eigener;
  const qint64 id = id_von(quelle);
  const QString url = text_von(quelle, u"url"_s);
  const std::optional<double> letzter = zahl_von(quelle, u"letzter_preis"_s);
  const double faktor = faktor_von(zahl_von(quelle, u"faktor"_s));
  const QString quell_basis = basis_text(Datenbank::_wert(quelle, u"quell_preisbasis"_s));

  std::optional<double> vergleich, netto;
  bool staffel = false, aktion = false;
  QString menge;
  price_parse::Staffeln staffeln;
  if (const auto werte = gruppe._quell_werte.find(id); werte != gruppe._quell_werte.end()) {
    vergleich = werte->second.brutto;
    netto = werte->second.netto;
    staffel = werte->second.staffel;
    aktion = werte->second.aktion;
    menge = werte->second.staffelmenge;
    staffeln = werte->second.staffeln;
  } else if (letzter) {
    vergleich = db::preis_als_brutto(*letzter * faktor, quell_basis, Wert(gruppe.mwst_satz), url);
  }
  const bool beste = vergleich && gruppe.bester_preis && std::fabs(*vergleich - *gruppe.bester_preis) < db::PREIS_TOLERANZ;

  QString name = _haendler_bezeichnung(quelle);
  if (name.isEmpty()) name = text_von(quelle, u"bezeichnung"_s);
  if (name.isEmpty()) name = t(u"Quelle ohne Bezeichnung"_s);

  QString marke;
  if (aktion)
    marke = u"  · "_s + t(u"Aktion"_s);
  else if (staffel)
    marke = u"  · "_s + t(u"Staffel"_s) + (menge.isEmpty() ? QString() : u' ' + t(u"ab"_s) + u' ' + menge);
  const QString status = text_von(quelle, u"letzter_status"_s);
  const bool ok = status == u"ok"_s;
  const bool veraltet = vergleich && mainwindow::lesefehler(status);

  const std::map<int, QString> texte_je_spalte{
      {GRUPPE_BEZEICHNUNG, u"        └─  "_s + name},
      {GRUPPE_SHOPNUMMER, _shop_artikelnummer(quelle)},
      {GRUPPE_SHOP, _feldvorrat ? _feldvorrat->shop(url) : db::domain_von(url)},
      {GRUPPE_BESTER_PREIS, vergleich ? format_de(vergleich) + marke : STRICH},
      {GRUPPE_BESTER_NETTO, netto ? format_de(netto) : QString()},
      {GRUPPE_VERFUEGBAR, ok ? t(u"● OK"_s) : t(u"● keine Daten"_s)},
  };
  QString preis_tipp = url;
  if (letzter) {
    const QString waehrung = _heim_waehrung();
    const QString gelesen_waehrung = text_von(quelle, u"letzte_waehrung"_s);
    preis_tipp = t(u"Gelesen"_s) + u": "_s + format_de(letzter) + u' ' +
                 (gelesen_waehrung.isEmpty() ? waehrung : gelesen_waehrung) + u" ("_s +
                 db::effektive_preisbasis(quell_basis, url) + u")\n"_s + t(u"Gebindefaktor"_s) + u": "_s +
                 faktor_text(faktor) + u'\n' + t(u"Vergleich brutto"_s) + u": "_s + format_de(vergleich) + u' ' +
                 waehrung;
    if (!staffeln.empty()) preis_tipp += u"\n\n"_s + t(u"Preisstaffeln:"_s) + u'\n' + staffelzeilen(staffeln);
  }
  if (veraltet) preis_tipp = veraltet_tipp(status) + u"\n\n"_s + preis_tipp;
  for (int spalte = 1; spalte < static_cast<int>(GRUPPEN_SPALTEN().size()); ++spalte) {
    const auto text = texte_je_spalte.find(spalte);
    auto* eintrag = new QTableWidgetItem(text == texte_je_spalte.end() ? QString() : text->second);
    eintrag->setForeground(stil.farbe(u"schrift_leise"_s));
    if (spalte == GRUPPE_BESTER_PREIS || spalte == GRUPPE_VK || spalte == GRUPPE_SPANNE ||
        spalte == GRUPPE_HOECHSTER || spalte == GRUPPE_QUELLEN)
      eintrag->setTextAlignment(RECHTS);
    if (spalte == GRUPPE_BESTER_PREIS && beste) eintrag->setFont(stil.fett);
    if (spalte == GRUPPE_BESTER_PREIS && veraltet) eintrag->setForeground(stil.farbe(u"schrift_zart"_s));
    if (spalte == GRUPPE_VERFUEGBAR) eintrag->setForeground(stil.farbe(ok ? u"gut"_s : u"schrift_zart"_s));
    eintrag->setToolTip(layouthilfe::tipp(spalte == GRUPPE_BESTER_PREIS ? preis_tipp : url));
    tabelle->setItem(zeile, spalte, eintrag);
  }
  _haken_setzen(zeile);
  if (QTableWidgetItem* erste = tabelle->item(zeile, SPALTE_HAKEN)) {
    erste->setData(ROLLE_ID, id);
    erste->setData(ROLLE_IDS, QVariantList{QVariant::fromValue(id)});
  }
}

void Hauptfenster::gruppe_umklappen(int zeile, int spalte) {
  if (_ansicht() != u"gruppe"_s || !tabelle) return;
  const QTableWidgetItem* erste = tabelle->item(zeile, mainwindow::SPALTE_HAKEN);
  if (!erste) return;
  const QVariant schluessel = erste->data(ROLLE_SCHLUESSEL);
  if (!schluessel.isValid()) return;  // a source row
  if (spalte == mainwindow::GRUPPE_BEZEICHNUNG) {
    if (!_klick_traf_pfeil(zeile)) return;
  } else if (spalte != mainwindow::GRUPPE_QUELLEN) {
    return;
  }
  const QString key = schluessel.toString();
  if (!_offene_gruppen.erase(key)) _offene_gruppen.insert(key);
  tabelle_laden();
}

bool Hauptfenster::_klick_traf_pfeil(int zeile) {
  // The click signal carries only row and column: the pointer tells where in the cell it was.
  const QRect feld = tabelle->visualRect(tabelle->model()->index(zeile, mainwindow::GRUPPE_BEZEICHNUNG));
  const QPoint zeiger = tabelle->viewport()->mapFromGlobal(QCursor::pos());
  return zeiger.x() >= feld.left() && zeiger.x() <= feld.left() + PFEIL_ZONE;
}

// ---- surface -----------------------------------------------------------------------------------

void Hauptfenster::_oberflaeche_anpassen() {
  if (!_datenbank_offen() || !stapel) return;
  const bool daten = db->anzahl_artikel() > 0;
  const bool haendlerseite = _reiter == u"shops"_s && daten && shoptabelle;
  if (filterleiste) filterleiste->setVisible(daten && !haendlerseite);
  schritte_anzeigen();
  if (detailspalte) detailspalte->setVisible(daten && _details_gewuenscht && !haendlerseite);
  if (haendlerseite)
    stapel->setCurrentWidget(shoptabelle);
  else
    stapel->setCurrentIndex(daten ? 1 : 0);
  _details_knopf_aktualisieren();
  _detailbreite_sicherstellen();
  if (!daten && start_begriff) start_begriff->setFocus();
}

void Hauptfenster::_details_knopf_aktualisieren() {
  if (!btn_details) return;
  const QSignalBlocker ruhe(btn_details);
  btn_details->setChecked(_details_gewuenscht);
  btn_details->setText(_details_gewuenscht ? t(u"Details ausblenden"_s) : t(u"Details anzeigen"_s));
  btn_details->setToolTip(t(u"Schafft mehr Platz für die Liste; die Auswahl bleibt erhalten."_s));
}

void Hauptfenster::_details_umschalten(bool sichtbar) {
  _details_gewuenscht = sichtbar;
  if (_datenbank_offen()) db->einstellung_setzen(u"details_sichtbar"_s, sichtbar ? u"1"_s : u"0"_s);
  _oberflaeche_anpassen();
  if (sichtbar) _detailbreite_sicherstellen(true);
}

void Hauptfenster::_detailbreite_sicherstellen(bool erzwingen) {
  if (!_details_gewuenscht || !detailspalte || !hauptteiler) return;
  if (detailspalte->isHidden() || hauptteiler->width() < 200) return;
  const QList<int> teile = hauptteiler->sizes();
  if (!erzwingen && !(teile.size() >= 2 && teile.last() < 80)) return;
  const int breite = hauptteiler->width();
  hauptteiler->setSizes({std::max(520, breite * 78 / 100), std::max(300, breite * 22 / 100)});
}

void Hauptfenster::_teiler_stand_sichern() {
  if (!_datenbank_offen() || !hauptteiler) return;
  db->einstellung_setzen(u"teiler_stand"_s, QString::fromLatin1(hauptteiler->saveState().toHex()));
}

void Hauptfenster::_listenzoom_setzen(int prozent) {
  const int wert = zoom_runden(prozent);
  if (listenzoom->value() != wert) {
    listenzoom->setValue(wert);  // comes back here with the rounded value
    return;
  }
  tabelle->zoom_setzen(wert);
  listenzoom_text->setText(QString::number(wert) + u" %"_s);
  _zoom_speichertakt->start();
}

QString Hauptfenster::_ansicht() const {
  if (!ansichtswahl) return u"gruppe"_s;
  const QString wert = ansichtswahl->currentData().toString();
  return wert.isEmpty() ? u"gruppe"_s : wert;
}

void Hauptfenster::_ansicht_gewechselt() { tabelle_laden(); }

// ---- card builders -----------------------------------------------------------------------------

std::pair<QFrame*, QVBoxLayout*> Hauptfenster::_karte(const QString& titel) {
  auto* rahmen = new QFrame;
  rahmen->setProperty("rolle", u"karte"_s);
  auto* innen = new QVBoxLayout(rahmen);
  innen->setContentsMargins(14, 11, 14, 12);
  innen->setSpacing(8);
  if (!titel.isEmpty()) {
    auto* kopf = new QLabel(titel);
    kopf->setProperty("rolle", u"kartentitel"_s);
    innen->addWidget(kopf);
  }
  return {rahmen, innen};
}

std::pair<QHBoxLayout*, QLabel*> Hauptfenster::_angabe(const QString& name, const QString& wert) {
  auto* zeile = new QHBoxLayout;
  zeile->setContentsMargins(0, 0, 0, 0);
  auto* beschriftung = new QLabel(name);
  beschriftung->setProperty("rolle", u"hinweis"_s);
  zeile->addWidget(beschriftung);
  zeile->addStretch();
  auto* wertfeld = new QLabel(wert);
  wertfeld->setProperty("rolle", u"angabe"_s);
  wertfeld->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  wertfeld->setTextInteractionFlags(Qt::TextSelectableByMouse);
  zeile->addWidget(wertfeld);
  return {zeile, wertfeld};
}

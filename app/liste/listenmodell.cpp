// The rows behind the article list, their cells, the frame of a rebuild and what the list
// reads once per rebuild or keeps between rebuilds.

#include "listenmodell.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QSet>
#include <QSignalBlocker>
#include <QTime>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <tuple>

#include "ergebnisuebernahme.h"
#include "layouthilfe.h"
#include "listentabelle.h"
#include "listenvokabular.h"
#include "sprache.h"
#include "texte.h"
#include "zahltext.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using liste::prozent_de;
using price_parse::format_de;
using sprache::t;

namespace listenmodell {

namespace {

// auszug_aus matches these four names against the column "name", and Feldvorrat::auszuege_laden
// passes the same four to _felder_kurz. Both ways have to fill the same members of Feldauszug, so
// the names are spelled here once.
const QString FELD_STAFFELPREIS = u"Staffelpreis"_s;
const QString FELD_STAFFELMENGE = u"Staffelmenge"_s;
const QString FELD_HAENDLERNAME = u"Bezeichnung beim Händler"_s;
const QString FELD_HAENDLERNUMMER = u"Artikelnummer des Händlers"_s;

// "dd.MM.yyyy  HH:mm" of a stored stamp; any other text as it stands. The stored form
// "yyyy-MM-ddTHH:mm:ss" is read by hand: a list of thousands of rows would otherwise ask the
// time-zone rules once per row.
QString zeit_text(const QString& stempel) {
  if (stempel.isEmpty()) return STRICH;
  // Reads a run of digits and answers -1 at the first character that is not one of 0 to 9. The
  // caller has checked the length of 19 beforehand, so at() stays within the text.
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
    // QDate accepts negative years, so the -1 of an unreadable year must be refused separately; a
    // -1 in month, day, hour, minute or second already fails isValid. "2024-03-05T14:07:09"
    // becomes "05.03.2024  14:07": the seconds are checked but not shown.
    if (jahr >= 0 && QDate::isValid(jahr, monat, tag) && QTime::isValid(stunde, minute, sekunde))
      return stempel.mid(8, 2) + u'.' + stempel.mid(5, 2) + u'.' + stempel.left(4) + u"  "_s + stempel.mid(11, 5);
    // A text of the right shape with an impossible date or time comes back unchanged and does not
    // reach zeit::lesen.
    return stempel;
  }
  const std::optional<QDateTime> zeitpunkt = zeit::lesen(stempel);
  return zeitpunkt ? zeitpunkt->toString(u"dd.MM.yyyy  HH:mm"_s) : stempel;
}

// Answers with a colour key that Zellstil::farbe resolves, not with a colour. A status outside the
// three named ones takes the error colour; an empty status has already become "neu" in
// Flachliste::schreiben.
QString status_farbe(const QString& status) {
  if (status == u"ok"_s) return u"gut"_s;
  if (status == u"neu"_s) return u"schrift_zart"_s;
  if (status == u"prüfen"_s) return u"warnung"_s;
  return u"fehler"_s;
}

// The price the flat view shows for a source: the last price, or the cheapest tier when that
// is lower (or there is no last price).
struct Listenpreis {
  std::optional<double> preis;
  price_parse::Staffeln staffeln;  // every tier read, in reading order
  bool staffel = false;            // the tier is used
  QString menge;                   // quantity of the tier used
  QString markierung;              // "  · Staffel ab …", "  · Staffel", "  · Aktion" or empty
};

// With a last price of 10.00 and tiers of 9.50 and 8.90, the tier at 8.90 is used. With a last
// price of 8.90 the same tier is not lower, so the last price stays and staffel remains false. The
// tiers read are kept in either case, because the tooltip lists them.
Listenpreis listenpreis(std::optional<double> letzter, bool staffelmarke, bool aktionsmarke, const Feldauszug& felder) {
  Listenpreis ergebnis;
  if (!felder.staffelpreis.isEmpty()) {
    ergebnis.staffeln = price_parse::staffeln_aus_text(felder.staffelpreis, felder.staffelmenge);
    // When no tiers can be read from the two texts, a single price in the tier field still counts
    // as one tier, with the whole quantity text as its quantity. Amounts of 0 or less are dropped,
    // since they would win as the cheapest tier.
    if (ergebnis.staffeln.empty()) {
      const price_parse::Preisfund fund = price_parse::find_price(felder.staffelpreis);
      if (fund.betrag && *fund.betrag > 0)
        ergebnis.staffeln.push_back(price_parse::Staffel{texte::trimmen(felder.staffelmenge), *fund.betrag});
    }
  }
  // Of several equal prices min_element takes the first in reading order. On an empty list it
  // returns end(), which the next line tests before it reads the price.
  const auto beste = std::min_element(
      ergebnis.staffeln.begin(), ergebnis.staffeln.end(),
      [](const price_parse::Staffel& a, const price_parse::Staffel& b) { return a.preis < b.preis; });
  ergebnis.staffel = beste != ergebnis.staffeln.end() && (!letzter || beste->preis < *letzter);
  ergebnis.preis = ergebnis.staffel ? std::optional<double>(beste->preis) : letzter;
  if (ergebnis.staffel) {
    ergebnis.menge = beste->menge;
    // A tier without a quantity of its own borrows the quantity field, but only if the source is
    // marked as having had a tier price at its last reading.
    if (ergebnis.menge.isEmpty() && staffelmarke) ergebnis.menge = texte::trimmen(felder.staffelmenge);
    ergebnis.markierung =
        u"  · "_s + t(u"Staffel"_s) + (ergebnis.menge.isEmpty() ? QString() : u' ' + t(u"ab"_s) + u' ' + ergebnis.menge);
  } else if (aktionsmarke) {
    // The promotion mark belongs to the last price, so it appears only when no tier has taken that
    // price's place.
    ergebnis.markierung = u"  · "_s + t(u"Aktion"_s);
  }
  return ergebnis;
}

// From 8.00 to 10.00 the difference is 2.00 and the share 25 percent, shown with an upward arrow
// in the error colour, because a dearer article is bad news for a buyer; a fall takes the good
// colour. An empty colour means no change, and Flachliste::wert then shows no tooltip.
Aenderung aenderung(bool geaendert, std::optional<double> vorher, std::optional<double> jetzt) {
  if (!geaendert) return {STRICH, {}, {}};
  const QString tipp = vorher ? t(u"vorher: "_s) + format_de(*vorher) : QString();
  // Without both prices there is nothing to subtract, so the cell shows just the word. If the
  // earlier price is known, the tooltip still names it.
  if (!vorher || !jetzt) return {t(u"geändert"_s), u"warnung"_s, tipp};
  const double unterschied = *jetzt - *vorher;
  // An earlier price of 0 has no percentage; 0 is used instead of dividing by it.
  const double prozent = *vorher == 0.0 ? 0.0 : unterschied / *vorher * 100.0;
  const QString text = (unterschied > 0 ? u"▲"_s : u"▼"_s) + u' ' + format_de(std::fabs(unterschied)) + u" ("_s +
                       prozent_de(prozent, true) + u')';
  return {text, unterschied > 0 ? u"fehler"_s : u"gut"_s, tipp};
}

QVariant als_variant(const QBrush& pinsel) { return QVariant::fromValue(pinsel); }
QVariant als_variant(const QFont& schrift) { return QVariant::fromValue(schrift); }
// The alignment goes into the variant as a plain int, a form that Qt's delegates read for
// TextAlignmentRole.
QVariant als_variant(Qt::Alignment ausrichtung) { return QVariant(static_cast<int>(ausrichtung)); }

// The tooltips of a group row.
QString vk_tipp(const Gruppe& gruppe, const QString& waehrung) {
  // Gruppenliste::wert calls this only for a group with an own price. A basis other than "netto"
  // is labelled as gross.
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
  // These are the tiers of the cheapest source; a blank line sets them apart from the conversion
  // notes above.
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
    // A source without a last price keeps its line and shows the dash, so the tooltip has as many
    // lines as the group has sources.
    QString teil = STRICH;
    if (letzter) {
      const double faktor = faktor_von(zahl_von(quelle, u"faktor"_s));
      // At a price of 2.50 and a factor of 4 the quantity price is 10.00. It is this product, not
      // the price read, that is converted to gross below. A missing factor counts as 1 and leaves
      // the price as it is.
      const double mengenpreis = *letzter * faktor;
      teil = format_de(*letzter);
      // A factor within the price tolerance of 1 would only repeat the same amount, so that part
      // is left out.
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

}  // namespace

QString text_von(const Zeile& zeile, const QString& spalte) { return Datenbank::_wert(zeile, spalte).text(); }

std::optional<double> zahl_von(const Zeile& zeile, const QString& spalte) {
  return Datenbank::_wert(zeile, spalte).zahl();
}

// A null or a value that cannot be read as a whole number counts as false.
bool wahr_von(const Zeile& zeile, const QString& spalte) {
  return Datenbank::_wert(zeile, spalte).ganz().value_or(0) != 0;
}

qint64 id_von(const Zeile& zeile) { return Datenbank::_wert(zeile, u"id"_s).ganz().value_or(0); }

// The key that makes sources one article: " AB-1" and "ab-1" belong together. Listenvorrat::lesen
// and Gruppenvorrat::gruppen must build it the same way, otherwise a group made anew does not find
// its place in the list.
QString schluessel_von(const QString& nummer) { return texte::klein(texte::trimmen(nummer)); }

QString faktor_text(double faktor) { return zahltext::allgemein(faktor).replace(u'.', u','); }

// Missing and 0 both become 1, so that multiplying by the result leaves the price unchanged and
// does not wipe it out.
double faktor_von(std::optional<double> faktor) { return !faktor || *faktor == 0.0 ? 1.0 : *faktor; }

// Only null stands for "auto"; an empty text stays empty.
QString basis_text(const Wert& quell_basis) { return quell_basis.ist_null() ? u"auto"_s : quell_basis.text(); }

QString staffelzeilen(const price_parse::Staffeln& staffeln) {
  QStringList zeilen;
  for (const price_parse::Staffel& stufe : staffeln) zeilen << stufe.menge + u": "_s + format_de(stufe.preis);
  return zeilen.join(u'\n');
}

// The sentence is translated with its placeholders still in it, and the numbers go in afterwards.
// A translation may change the word order but must keep both placeholders. 3 and 5 give "3 von 5"
// in German.
QString von_text(qint64 zahl, qint64 gesamt) {
  return t(u"{zahl} von {gesamt}"_s)
      .replace(u"{zahl}"_s, QString::number(zahl))
      .replace(u"{gesamt}"_s, QString::number(gesamt));
}

QString veraltet_tipp(const QString& status) {
  return t(u"Letzte Abfrage fehlgeschlagen: {status}"_s).replace(u"{status}"_s, status) + u'\n' +
         t(u"Dieser Preis stammt aus einer früheren Abfrage."_s);
}

// Returns the text and its colour key. The cases are tried by rank: a stale best price outweighs
// the shop's own wording, and that wording outweighs the count of sources with a price.
std::pair<QString, QString> verfuegbarkeit(const Gruppe& gruppe) {
  if (gruppe.preis_veraltet) return {t(u"● letzter Stand"_s), u"warnung"_s};
  const QString text = texte::trimmen(gruppe.verfuegbarkeit);
  if (!text.isEmpty()) {
    static const QStringList fehlt{u"out"_s, u"nicht"_s, u"ausverkauft"_s, u"vergriffen"_s, u"soldout"_s,
                                   u"sold out"_s};
    const QString klein = texte::klein(text);
    const auto steht_drin = [&klein](const QString& wort) { return klein.contains(wort); };
    // The words are searched for anywhere in the lower-cased text, so "derzeit nicht lieferbar" is
    // found through "nicht". The test uses the full text, before it is shortened for display.
    const bool weg = liste::nicht_verfuegbar(text) || std::any_of(fehlt.begin(), fehlt.end(), steht_drin);
    return {texte::anfang(liste::verfuegbarkeitswort(text), 28), weg ? u"fehler"_s : u"gut"_s};
  }
  // Three of three sources with a price give OK, one of three gives the partial state, none gives
  // no data. The test for more than 0 sources keeps a group without sources out of the first case,
  // where 0 would equal 0.
  if (gruppe.anzahl_quellen > 0 && gruppe.mit_preis == gruppe.anzahl_quellen) return {t(u"● OK"_s), u"gut"_s};
  if (gruppe.mit_preis > 0) return {t(u"● teilweise"_s), u"warnung"_s};
  return {t(u"● keine Daten"_s), u"schrift_zart"_s};
}

// Gives the failed status behind a stale best price, or an empty text. Several sources may share
// the best price; a single one among them that was read without a failure is enough to let the
// price count as current.
QString bester_lesefehler(const Gruppe& gruppe) {
  if (!gruppe.preis_veraltet || !gruppe.bester_preis) return {};
  QString status;
  for (const Quelle& quelle : gruppe.quellen) {
    const auto werte = gruppe._quell_werte.find(id_von(quelle));
    // Compares the gross values calculated for the group, not the prices read, because the best
    // price is one of those gross values. A source without an entry there, or whose value differs
    // by the tolerance or more, does not carry the best price.
    if (werte == gruppe._quell_werte.end() ||
        std::fabs(werte->second.brutto - *gruppe.bester_preis) >= db::PREIS_TOLERANZ)
      continue;
    const QString eigener = text_von(quelle, u"letzter_status"_s);
    if (!ergebnisuebernahme::lesefehler(eigener)) return {};
    // The first failed source in the order of the group supplies the text.
    if (status.isEmpty()) status = eigener;
  }
  return status;
}

// The fonts are built once per style because cells ask for them at each painting. Betonung and its
// users point into this object, so a list holds the style for as long as its cells are read.
Zellstil::Zellstil(const Farben& farben, const QFont& grundschrift) : _farben(farben) {
  fett = grundschrift;
  fett.setBold(true);
  liste::_ziffern_gleich_breit(fett);
  ziffern = grundschrift;
  liste::_ziffern_gleich_breit(ziffern);
  fest = grundschrift;
  fest.setFamily(u"Consolas"_s);
}

// Brushes are made on first use and kept. The reference points into the hash, and a later insert
// may move the entries, so a caller has to copy the brush before asking for the next colour, as
// als_variant does.
const QBrush& Zellstil::farbe(const QString& schluessel) const {
  auto it = _pinsel.constFind(schluessel);
  if (it == _pinsel.constEnd()) it = _pinsel.insert(schluessel, QBrush(QColor(_farben.wert(schluessel))));
  return *it;
}

// Gives the look that depends on the column alone. No font, no alignment or an empty colour leaves
// the choice to the view. Colours that depend on the row are put over this in Flachliste::wert.
Betonung flach_betonung(int spalte, const Zellstil& stil) {
  using namespace liste;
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

// The order of the rows matters: if a name occurs twice, the later non-empty value wins, and an
// empty one does not erase an earlier value. The fields must therefore come in field order. Fields
// with a selector count as set up, so three of five show as "3 von 5".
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

// Works as a bracket around a rebuild: the constructor fits rows and columns and mutes the model,
// the caller then sets the cells, and the destructor announces them in one go. The cells must be
// set while this object lives.
Neuaufbau::Neuaufbau(ZoomTabelle* tabelle, const QStringList& spalten, int zeilen,
                     const std::function<void(QTableWidgetItem*)>& ablegen)
    : _tabelle(tabelle), _malen(tabelle->updatesEnabled()) {
  _tabelle->setUpdatesEnabled(false);
  {
    // Mutes the table but not its selection model: the view still learns that the selection is
    // gone, while listeners to the table's own signals hear nothing of it.
    const QSignalBlocker still(_tabelle);
    _tabelle->selectionModel()->clear();
  }
  // The cells lie in one list row after row: a column added or removed under many rows moves
  // that list once per row, so another view's cells go before the columns change. List cells
  // of rows that go are laid aside for the rows to come rather than deleted; the rows go
  // right after, so taking them out needs no announcement.
  const bool andere_spalten = _tabelle->columnCount() != spalten.size();
  // Going from 500 rows to 120 with the same columns keeps rows 0 to 119 and clears out 120 to
  // 499. With another number of columns no row stays, so the loop visits them all.
  const int bleiben = andere_spalten ? 0 : std::min(zeilen, _tabelle->rowCount());
  {
    const QSignalBlocker still(_tabelle->model());
    for (int zeile = bleiben; zeile < _tabelle->rowCount(); ++zeile)
      for (int spalte = 1; spalte < _tabelle->columnCount(); ++spalte) {
        // Column 0 holds the tick cell and is not visited. The type check is required because
        // zelle_ablegen casts to Listenzelle without asking again. takeItem hands the cell over to
        // the caller, so it outlives its row.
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
  // From here on setting a cell announces nothing. The earlier state is kept so that the
  // destructor restores it instead of simply unblocking.
  _still = _tabelle->model()->blockSignals(true);
}

// The order matters: signals must be free before dataChanged is sent, or the view would miss it,
// and painting comes back last, so the view repaints with the finished content. An empty table has
// no valid corner cells and sends nothing.
Neuaufbau::~Neuaufbau() {
  QAbstractItemModel* modell = _tabelle->model();
  modell->blockSignals(_still);
  if (modell->rowCount() > 0 && modell->columnCount() > 0)
    emit modell->dataChanged(modell->index(0, 0), modell->index(modell->rowCount() - 1, modell->columnCount() - 1));
  _tabelle->setUpdatesEnabled(_malen);
}

// Points an existing cell at another place of the list instead of building a new one. Values set
// on the cell itself would hide the new row, so they are wiped first; the assignment copies data
// and flags but leaves the cell in its table.
void Listenzelle::umhaengen(int zeile, int spalte) {
  if (_eigen) {
    static const QTableWidgetItem leer(ART);
    QTableWidgetItem::operator=(leer);
    _eigen = false;
  }
  _zeile = zeile;
  _spalte = spalte;
}

// The cell stores no text of its own but asks the list through the holder on each call. If the
// holder gets another list, the cells that share it read from that list without being touched.
QVariant Listenzelle::data(int rolle) const {
  // A value set on the cell itself comes first.
  if (_eigen) {
    const QVariant eigen = QTableWidgetItem::data(rolle);
    if (eigen.isValid()) return eigen;
  }
  if (!_halter || !_halter->liste) return {};
  // The list knows no edit role. Qt treats edit and display value of such an item as one, so the
  // edit role is answered with the display text.
  return _halter->liste->wert(_zeile, _spalte, rolle == Qt::EditRole ? Qt::DisplayRole : rolle);
}

// The flag goes up before the base call, because that call notifies the model and a listener may
// read data() at once.
void Listenzelle::setData(int rolle, const QVariant& wert) {
  _eigen = true;
  QTableWidgetItem::setData(rolle, wert);
}

Hakenzelle::Hakenzelle(std::shared_ptr<const Listenhalter> halter, int zeile)
    : QTableWidgetItem(ART), _halter(std::move(halter)), _zeile(zeile) {
  einrichten();
}

// Setting the alignment runs through setData with a role other than the tick and would mark the
// cell as carrying its own values. The flag _einrichtung holds that back, so a fresh cell still
// counts as unchanged.
void Hakenzelle::einrichten() {
  _einrichtung = true;
  setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  setCheckState(Qt::Unchecked);
  setTextAlignment(Qt::AlignCenter);
  _einrichtung = false;
}

// A cell with values of its own is emptied completely and needs its flags, tick and alignment
// again. Otherwise just the tick is removed, so that a row does not inherit the choice made for
// its predecessor.
void Hakenzelle::umhaengen(int zeile) {
  _zeile = zeile;
  if (_eigen) {
    QTableWidgetItem::operator=(QTableWidgetItem(ART));
    _eigen = false;
    einrichten();
  } else if (checkState() != Qt::Unchecked) {
    setCheckState(Qt::Unchecked);
  }
}

QVariant Hakenzelle::data(int rolle) const {
  using namespace liste;
  // Only these four roles identify the row and come from the list. Tick, alignment and the rest
  // are stored in the item itself.
  if (rolle != ROLLE_ID && rolle != ROLLE_IDS && rolle != ROLLE_SCHLUESSEL && rolle != ROLLE_NUMMER)
    return QTableWidgetItem::data(rolle);
  if (_eigen)
    if (QVariant eigen = QTableWidgetItem::data(rolle); eigen.isValid()) return eigen;
  if (!_halter || !_halter->liste) return {};
  return _halter->liste->kennung(_zeile, rolle);
}

void Hakenzelle::setData(int rolle, const QVariant& wert) {
  // A tick does not count as an own value: umhaengen removes it separately, and the cheap path
  // there stays open for ticked rows.
  if (!_einrichtung && rolle != Qt::CheckStateRole) _eigen = true;
  QTableWidgetItem::setData(rolle, wert);
}

// zeile is the row in the table, platz the row in the list. A cell is reused only if it is a tick
// cell and reads from the same holder; with another holder it would show the identity of a row in
// a different list.
void hakenzelle_setzen(ZoomTabelle* tabelle, int zeile, const std::shared_ptr<const Listenhalter>& halter, int platz) {
  QTableWidgetItem* alt = tabelle->item(zeile, liste::SPALTE_HAKEN);
  if (alt && alt->type() == Hakenzelle::ART && static_cast<Hakenzelle*>(alt)->halter() == halter.get()) {
    static_cast<Hakenzelle*>(alt)->umhaengen(platz);
    return;
  }
  // setItem takes ownership of the new cell and deletes the one it replaces.
  tabelle->setItem(zeile, liste::SPALTE_HAKEN, new Hakenzelle(halter, platz));
}

// Fills a row from column 1 on, from the cheapest source first: the cell already in place, then
// one laid aside by Neuaufbau, and last a new one.
void listenzeile_setzen(ZoomTabelle* tabelle, int zeile, const std::shared_ptr<const Listenhalter>& halter,
                        int platz) {
  for (int spalte = 1; spalte < tabelle->columnCount(); ++spalte) {
    QTableWidgetItem* alt = tabelle->item(zeile, spalte);
    if (alt && alt->type() == Listenzelle::ART && static_cast<Listenzelle*>(alt)->halter() == halter.get()) {
      static_cast<Listenzelle*>(alt)->umhaengen(platz, spalte);
      continue;
    }
    QTableWidgetItem* abgelegt = tabelle->abgelegte_zelle();
    // The cell taken from the store belongs to this function. If it reads from another holder it
    // is of no use here and is deleted, and a new one is made for this column.
    if (abgelegt && static_cast<Listenzelle*>(abgelegt)->halter() != halter.get()) {
      delete abgelegt;
      abgelegt = nullptr;
    }
    if (abgelegt) static_cast<Listenzelle*>(abgelegt)->umhaengen(platz, spalte);
    tabelle->setItem(zeile, spalte, abgelegt ? abgelegt : new Listenzelle(halter, platz, spalte));
  }
}

// The cell must be a Listenzelle, which the caller has to check. Moving it to 0, 0 drops its own
// values before it goes into the store; its real place is set when it is taken out again.
void zelle_ablegen(ZoomTabelle* tabelle, QTableWidgetItem* zelle) {
  static_cast<Listenzelle*>(zelle)->umhaengen(0, 0);
  tabelle->zelle_ablegen(zelle);
}

// _texte takes its size from the member _zeilen, since the parameter has been moved from by then;
// _zeilen must therefore stay declared before it. _quellen keeps the sources alive, because each
// Flachquelle holds a bare pointer into that vector.
Flachliste::Flachliste(std::vector<Flachzeile> zeilen, std::shared_ptr<const std::vector<Quelle>> quellen,
                       std::shared_ptr<const Zellstil> stil)
    : _zeilen(std::move(zeilen)), _quellen(std::move(quellen)), _stil(std::move(stil)), _texte(_zeilen.size()),
      _weitere_quelle(t(u"weitere Quelle"_s)) {}

QVariant Flachliste::wert(int zeile, int spalte, int rolle) const {
  using namespace liste;
  // A cell can ask for a place the current list does not have, for instance 0, 0 with an empty
  // list; it then gets an empty value.
  if (zeile < 0 || zeile >= static_cast<int>(_zeilen.size()) || spalte < 0 ||
      spalte >= static_cast<int>(spaltentabelle::FLACH.size()))
    return {};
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
      // The column's colour is the starting point and the state of the row replaces it. For the
      // change column this includes replacing it with an empty colour, which leaves an unchanged
      // row in the view's default.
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
        // The note on a stale price comes first, then the tiers, parted by a blank line. The tiers
        // are listed even if the last price is cheaper and none of them is shown in the cell.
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

// The flat view has no group, so the roles for several ids and for the group key get an empty
// value.
QVariant Flachliste::kennung(int zeile, int rolle) const {
  if (zeile < 0 || zeile >= static_cast<int>(_zeilen.size())) return {};
  const Flachquelle& fq = *_zeilen[static_cast<std::size_t>(zeile)].quelle;
  if (rolle == liste::ROLLE_ID) return QVariant::fromValue(fq.id);
  if (rolle == liste::ROLLE_NUMMER) return _spalten.text(*fq.quelle, Quellspalten::eigene_nummer);
  return {};
}

// A row's texts are written when one of its cells is first asked, so rows that are never scrolled
// into view cost nothing. The index must be checked by the caller. _texte keeps its size after
// construction, so the reference stays valid as long as the list.
const Flachtexte& Flachliste::texte(int zeile) const {
  std::optional<Flachtexte>& fertig = _texte[static_cast<std::size_t>(zeile)];
  if (!fertig) fertig = schreiben(_zeilen[static_cast<std::size_t>(zeile)]);
  return *fertig;
}

Flachtexte Flachliste::schreiben(const Flachzeile& z) const {
  Quellspalten& sp = _spalten;
  const Flachquelle& fq = *z.quelle;
  const Quelle& q = *fq.quelle;
  Flachtexte ergebnis;
  const std::optional<double> letzter = sp.zahl(q, Quellspalten::letzter_preis);
  const Listenpreis preis = listenpreis(letzter, sp.wahr(q, Quellspalten::letzte_staffel),
                                        sp.wahr(q, Quellspalten::letzte_aktion), fq.felder);
  const QString url = sp.text(q, Quellspalten::url);
  const Wert satz(fq.satz);
  // Net and gross start from the price shown, which may be a tier, so the three price columns of a
  // row fit together.
  const std::optional<double> netto = db::preis_als_netto(preis.preis, fq.basis, satz, url);
  const std::optional<double> brutto = db::preis_als_brutto(preis.preis, fq.basis, satz, url);
  // The change compares the last price with the one before it, even when the price column shows a
  // cheaper tier.
  ergebnis.wechsel = aenderung(sp.wahr(q, Quellspalten::geaendert), sp.zahl(q, Quellspalten::vorheriger_preis), letzter);
  ergebnis.status = sp.text(q, Quellspalten::letzter_status);
  if (ergebnis.status.isEmpty()) ergebnis.status = u"neu"_s;
  // Only a price on display can be stale; a failed reading without a price is told by the status
  // alone.
  ergebnis.veraltet = preis.preis && ergebnisuebernahme::lesefehler(ergebnis.status);
  ergebnis.staffeln = preis.staffeln;

  const QString nummer = sp.text(q, Quellspalten::eigene_nummer);
  const QString name = sp.text(q, Quellspalten::bezeichnung);
  const QString bereich = sp.text(q, Quellspalten::bereich);
  const QString inhalt = sp.text(q, Quellspalten::inhalt);
  using namespace liste;
  std::array<QString, spaltentabelle::FLACH.size()>& text = ergebnis.text;
  // The further sources of an article leave the number blank and take a branch sign before the
  // name, so they read as belonging to the row above.
  text[SPALTE_NUMMER] = z.weitere ? QString() : nummer;
  text[SPALTE_BEZEICHNUNG] =
      z.weitere ? u"└─ "_s + (name.isEmpty() ? _weitere_quelle : name) : (name.isEmpty() ? STRICH : name);
  text[SPALTE_PREIS] = (preis.preis ? format_de(preis.preis) : STRICH) + preis.markierung;
  text[SPALTE_AENDERUNG] = ergebnis.wechsel.text;
  text[SPALTE_SHOP] = fq.shop.isEmpty() ? STRICH : fq.shop;
  text[SPALTE_PROFIL] = Datenbank::profil_von(q);
  text[SPALTE_BEREICH] = bereich.isEmpty() ? STRICH : bereich;
  text[SPALTE_STATUS] = status_mit_symbol(ergebnis.status);
  text[SPALTE_WAEHRUNG] = sp.text(q, Quellspalten::letzte_waehrung);
  // A source without fields shows a plain 0 instead of "0 von 0".
  text[SPALTE_FELDER] = fq.felder.anzahl == 0 ? u"0"_s : von_text(fq.felder.eingerichtet, fq.felder.anzahl);
  text[SPALTE_ZEIT] = zeit_text(sp.text(q, Quellspalten::letzte_pruefung));
  text[SPALTE_ADRESSE] = url;
  text[SPALTE_NETTO] = netto ? format_de(netto) : STRICH;
  text[SPALTE_BRUTTO] = brutto ? format_de(brutto) : STRICH;
  text[SPALTE_MENGE] = inhalt.isEmpty() ? STRICH : inhalt;
  return ergebnis;
}

// The parameter gruppen hides the member of the same name and is empty after the move, hence
// this->gruppen for the size. The groups, keys and rows are read with the same index and must have
// equal length.
Gruppenliste::Gruppenliste(std::vector<std::shared_ptr<const Gruppe>> gruppen, std::vector<QString> schluessel,
                           std::vector<Gruppenzeile> zeilen, std::shared_ptr<const Zellstil> stil, QString waehrung)
    : gruppen(std::move(gruppen)), schluessel(std::move(schluessel)), _zeilen(std::move(zeilen)), _stil(std::move(stil)),
      _waehrung(std::move(waehrung)), _texte(this->gruppen.size()) {}

QVariant Gruppenliste::wert(int zeile, int spalte, int rolle) const {
  using namespace liste;
  if (zeile < 0 || zeile >= static_cast<int>(gruppen.size()) || spalte < 0 ||
      spalte >= static_cast<int>(spaltentabelle::GRUPPE.size()))
    return {};
  const Gruppe& gruppe = *gruppen[static_cast<std::size_t>(zeile)];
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
      // Unlike in the flat view, a column without a case here keeps the default colour. The own
      // price turns green only at position 1, that is when it leads the ranking; a group without a
      // position does not match.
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
        // With a failed reading behind the best price, the warning stands above the usual
        // explanation instead of replacing it.
        return layouthilfe::tipp(fehler.isEmpty() ? bestpreis_tipp(gruppe)
                                                  : veraltet_tipp(fehler) + u"\n\n"_s + bestpreis_tipp(gruppe));
      }
      return {};
    default:
      return {};
  }
}

QVariant Gruppenliste::kennung(int zeile, int rolle) const {
  if (zeile < 0 || zeile >= static_cast<int>(gruppen.size())) return {};
  const Gruppe& gruppe = *gruppen[static_cast<std::size_t>(zeile)];
  if (rolle == liste::ROLLE_ID)
    return gruppe.ids.empty() ? QVariant() : QVariant::fromValue(gruppe.ids.front());
  if (rolle == liste::ROLLE_IDS) {
    QVariantList ids;
    ids.reserve(static_cast<qsizetype>(gruppe.ids.size()));
    for (const qint64 id : gruppe.ids) ids << QVariant::fromValue(id);
    return ids;
  }
  if (rolle == liste::ROLLE_SCHLUESSEL) return schluessel[static_cast<std::size_t>(zeile)];
  return {};
}

// Writes a group's texts on first request and keeps them, as in the flat list. The caller has
// checked the index.
const std::array<QString, spaltentabelle::GRUPPE.size()>& Gruppenliste::texte(int zeile) const {
  std::optional<std::array<QString, spaltentabelle::GRUPPE.size()>>& fertig = _texte[static_cast<std::size_t>(zeile)];
  if (!fertig) fertig = schreiben(*gruppen[static_cast<std::size_t>(zeile)], _zeilen[static_cast<std::size_t>(zeile)]);
  return *fertig;
}

std::array<QString, spaltentabelle::GRUPPE.size()> Gruppenliste::schreiben(const Gruppe& gruppe,
                                                                          const Gruppenzeile& zeile) {
  using namespace liste;
  std::array<QString, spaltentabelle::GRUPPE.size()> text;
  QString name = gruppe.bezeichnung.isEmpty() ? STRICH : gruppe.bezeichnung;
  // The dealer's name is added only if it says something other than the article's own name.
  if (!zeile.haendlername.isEmpty() && zeile.haendlername != gruppe.bezeichnung) name += TRENNER + zeile.haendlername;
  text[GRUPPE_BEZEICHNUNG] = (zeile.offen ? u"▾"_s : u"▸"_s) + u"  "_s + name;
  text[GRUPPE_NUMMER] = gruppe.eigene_nummer;
  text[GRUPPE_BEREICH] = gruppe.bereich.isEmpty() ? STRICH : gruppe.bereich;
  text[GRUPPE_VK] = gruppe.eigener_preis
                        ? format_de(gruppe.eigener_preis) + u' ' + t(gruppe.vk_preisbasis == u"netto"_s ? u"netto"_s
                                                                                                       : u"brutto"_s)
                        : STRICH;
  // If both marks are set, the promotion wins and the tier quantity is not shown.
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
  // With several sources each shop may have its own number, so one is shown only for a group with
  // exactly one source.
  text[GRUPPE_SHOPNUMMER] = gruppe.anzahl_quellen == 1 && !gruppe.shopnummer.isEmpty() ? gruppe.shopnummer : STRICH;
  text[GRUPPE_HOECHSTER] = gruppe.hoechster_preis ? format_de(gruppe.hoechster_preis) : STRICH;
  // The own offer is ranked among the sources, hence the + 1: with four priced sources and
  // position 2 the cell shows "2 von 5". If no source has a price, those with a last price form
  // the ranking.
  const int gerankt = gruppe.mit_preis > 0 ? gruppe.mit_preis : gruppe.mit_letztem_preis;
  text[GRUPPE_POSITION] = gruppe.position ? von_text(*gruppe.position, gerankt + 1) : STRICH;
  text[GRUPPE_NOTIZ] = gruppe.notiz;
  text[GRUPPE_BESTER_NETTO] = gruppe.bester_netto ? format_de(gruppe.bester_netto) : STRICH;
  text[GRUPPE_HOECHSTER_NETTO] = gruppe.hoechster_netto ? format_de(gruppe.hoechster_netto) : STRICH;
  return text;
}

// Makes the overview only for articles whose kept sources differ from those of the previous call
// and takes the other groups from the store. Entries are indexed by article number, which
// Listenvorrat::lesen hands out anew; that is why it also creates a new store.
std::vector<Gruppeneintrag> Gruppenvorrat::gruppen(Datenbank& db, const Listenvorrat& liste,
                                                   const std::vector<std::size_t>& behalten) {
  const std::vector<Quelle>& quellen = *liste.quellen;
  const auto artikelzahl = static_cast<std::size_t>(liste.artikel);
  if (_eintraege.size() != artikelzahl) _eintraege.assign(artikelzahl, {});
  // The kept sources by article, the articles in the order first seen.
  std::vector<std::size_t> stelle(artikelzahl, SIZE_MAX);
  std::vector<std::size_t> artikel;
  std::vector<std::vector<std::size_t>> plaetze;
  // If the places 0, 1, 2, 3 belong to articles 5, 2, 5, 7, artikel becomes 5, 2, 7 and plaetze
  // becomes {0, 2}, {1}, {3}. SIZE_MAX marks an article not met yet.
  for (const std::size_t platz : behalten) {
    std::size_t& hier = stelle[liste.artikel_nr[platz]];
    if (hier == SIZE_MAX) {
      hier = artikel.size();
      artikel.push_back(liste.artikel_nr[platz]);
      plaetze.emplace_back();
    }
    plaetze[hier].push_back(platz);
  }

  std::vector<Gruppeneintrag> ergebnis(artikel.size());
  std::vector<Quelle> neu;
  QHash<QString, std::size_t> neu_stelle;  // group key of an article made anew → its place
  for (std::size_t i = 0; i < artikel.size(); ++i) {
    const QString& schluessel = liste.schluessel[plaetze[i].front()];
    ergebnis[i].schluessel = schluessel;
    const Eintrag& gemerkt = _eintraege[artikel[i]];
    // A group is reused only if the same ids are kept in the same order: its best price, spread
    // and counts depend on the sources that take part, so a filter that hides one of them needs a
    // new group. The sizes are compared first, as std::equal would otherwise run past the end of
    // the shorter list.
    const bool gleich = gemerkt.gruppe && gemerkt.ids.size() == plaetze[i].size() &&
                        std::equal(plaetze[i].begin(), plaetze[i].end(), gemerkt.ids.begin(),
                                   [&liste](std::size_t platz, qint64 id) { return liste.ids[platz] == id; });
    if (gleich) {
      ergebnis[i].gruppe = gemerkt.gruppe;
      continue;
    }
    neu_stelle.insert(schluessel, i);
    for (const std::size_t platz : plaetze[i]) neu.push_back(quellen[platz]);
  }
  if (!neu.empty()) {
    for (Gruppe& gruppe : db.gruppen_uebersicht(std::move(neu))) {
      auto gemacht = std::make_shared<const Gruppe>(std::move(gruppe));
      const auto it = neu_stelle.constFind(schluessel_von(gemacht->eigene_nummer));
      // A group whose key is not among those asked for is passed over here. Its article then stays
      // without a group, which leads to the full overview below.
      if (it == neu_stelle.constEnd()) continue;
      ergebnis[*it].gruppe = gemacht;
      // The ids are stored as the group gives them. Should their order differ from the kept
      // places, the comparison fails next time and the group is made again, which costs time but
      // not correctness. The sort text is lower-cased but, unlike the key, not trimmed.
      _eintraege[artikel[*it]] = Eintrag{gemacht->ids, texte::klein(gemacht->eigene_nummer), gemacht};
    }
  }
  // A group the overview keyed otherwise than the list would be lost: then one overview of all
  // kept sources, as without this store.
  if (std::any_of(ergebnis.begin(), ergebnis.end(), [](const Gruppeneintrag& e) { return !e.gruppe; })) {
    std::vector<Quelle> alle;
    alle.reserve(behalten.size());
    for (const std::size_t platz : behalten) alle.push_back(quellen[platz]);
    // The partial result is given up as a whole, and the groups come back in the order of the
    // overview without the sorting below.
    ergebnis.clear();
    for (Gruppe& gruppe : db.gruppen_uebersicht(std::move(alle))) {
      auto gemacht = std::make_shared<const Gruppe>(std::move(gruppe));
      ergebnis.push_back({gemacht, schluessel_von(gemacht->eigene_nummer)});
    }
    // Entries made with mismatched keys must not serve a later call, so the store starts empty
    // again.
    _eintraege.assign(artikelzahl, {});
    return ergebnis;
  }

  // The overview's order: by the lower-cased first own number of each group.
  std::vector<std::pair<const QString*, std::size_t>> ordnung;
  ordnung.reserve(ergebnis.size());
  // Each article has an entry by now, reused or just written. The pointers go into _eintraege,
  // which must not change until the sort is done; this spares copying the texts.
  for (std::size_t i = 0; i < ergebnis.size(); ++i) ordnung.emplace_back(&_eintraege[artikel[i]].ordnung, i);
  std::stable_sort(ordnung.begin(), ordnung.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
  std::vector<Gruppeneintrag> geordnet;
  geordnet.reserve(ergebnis.size());
  for (const auto& [schluessel, i] : ordnung) geordnet.push_back(std::move(ergebnis[i]));
  return geordnet;
}

}  // namespace listenmodell

using namespace listenmodell;

namespace {

// Rows of the search read in field order: by place (none first, as the engine sorts), then id.
std::vector<Zeile> in_feldordnung(std::vector<Zeile> felder) {
  const auto stelle = [](const Zeile& feld) {
    // Both columns are read by position, so the search query must keep the place at 4 and the id
    // at 5. As false sorts before true, places 2, none and 1 come out as none, 1, 2.
    const Wert& platz = feld.wert(4);
    return std::tuple(!platz.ist_null(), platz.zahl().value_or(0.0), feld.wert(5).ganz().value_or(0));
  };
  std::stable_sort(felder.begin(), felder.end(),
                   [&stelle](const Zeile& a, const Zeile& b) { return stelle(a) < stelle(b); });
  return felder;
}

}  // namespace

Feldvorrat::Feldvorrat(Datenbank& db, const Farben& farben, const QFont& schrift)
    : _db(db), stil(std::make_shared<Zellstil>(farben, schrift)) {}

void Feldvorrat::alle_laden() {
  if (_alle) return;
  // von may already have loaded single sources. Without clearing them, their fields would be
  // appended a second time and counted twice.
  _felder.clear();
  // Only the columns the list reads; each source's fields in field order.
  for (Zeile& zeile : _db.listenfelder()) {
    const qint64 id = zeile.wert(0).ganz().value_or(0);
    _felder[id].push_back(std::move(zeile));
  }
  _alle = true;
}

// Fetches the counts and the four values with two queries instead of loading the fields
// themselves. If the full or the search fields are already there, auszug can derive the excerpt
// from them and no query is needed.
void Feldvorrat::auszuege_laden() {
  if (_auszuege_alle || _alle || _such_alle) return;
  for (const Zeile& zeile : _db.feldzahlen()) {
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
  // From now on a source missing in _auszuege is known to have no fields, and auszug answers with
  // the empty excerpt instead of asking the database.
  _auszuege_alle = true;
}

void Feldvorrat::suchfelder_laden() {
  if (_such_alle) return;
  // Drops what suchfelder(id) loaded singly, so that no source holds its rows twice.
  _suchfelder.clear();
  for (Zeile& zeile : _db.suchfelder()) {
    const qint64 id = zeile.wert(0).ganz().value_or(0);
    _suchfelder[id].push_back(std::move(zeile));
  }
  _such_alle = true;
}

// Looks in the cheapest place first: the full fields, the rows already read, and the knowledge
// that nothing is missing. Only then does it query the single source, and the answer is kept even
// if it is empty.
const std::vector<Zeile>& Feldvorrat::suchfelder(qint64 id) {
  if (_alle) return von(id);
  const auto it = _suchfelder.find(id);
  if (it != _suchfelder.end()) return it->second;
  if (_such_alle) return _leer;
  return _suchfelder.emplace(id, _db.suchfelder(id)).first->second;
}

// The texts lie at the same places as the sources and are built once; a later call returns them
// without looking at its argument. This store therefore belongs to one list of sources, as
// Listenvorrat::lesen sets it up.
const std::vector<QString>& Feldvorrat::eigene_suchtexte(const std::vector<Quelle>& quellen) {
  if (_eigene_suchtexte_da) return _eigene_suchtexte;
  _eigene_suchtexte.reserve(quellen.size());
  for (const Quelle& quelle : quellen) {
    QString text = spalten.text(quelle, Quellspalten::eigene_nummer);
    // The separator keeps the end of one column from running into the start of the next and
    // forming a word that stands in neither.
    for (const Quellspalten::Spalte spalte : {Quellspalten::bezeichnung, Quellspalten::url, Quellspalten::bereich})
      text += TEXTGRENZE + spalten.text(quelle, spalte);
    _eigene_suchtexte.push_back(texte::klein(text));
  }
  _eigene_suchtexte_da = true;
  return _eigene_suchtexte;
}

// platz and id must name the same source, since the text is kept by place alone. The optional
// tells a text not yet built from an empty one. Growing straight to the number of sources avoids a
// resize per row, but a resize makes earlier references invalid.
const QString& Feldvorrat::feld_suchtext(std::size_t platz, qint64 id) {
  if (_feld_suchtexte.size() <= platz) _feld_suchtexte.resize(std::max(platz + 1, _eigene_suchtexte.size()));
  std::optional<QString>& eintrag = _feld_suchtexte[platz];
  if (!eintrag) {
    QString text;
    for (const Zeile& feld : suchfelder(id)) {
      if (!text.isEmpty()) text += TEXTGRENZE;
      text += text_von(feld, u"name"_s) + TEXTGRENZE + text_von(feld, u"letzter_wert"_s);
    }
    eintrag = texte::klein(text);
  }
  return *eintrag;
}

QString Feldvorrat::klein(const QString& name) {
  auto it = _kleine_namen.constFind(name);
  if (it == _kleine_namen.constEnd()) it = _kleine_namen.insert(name, texte::klein(name));
  return *it;
}

const std::vector<Zeile>& Feldvorrat::von(qint64 id) {
  const auto it = _felder.find(id);
  if (it != _felder.end()) return it->second;
  if (_alle) return _leer;
  return _felder.emplace(id, _db.felder(id)).first->second;
}

// Four ways to an excerpt: the one already kept, the empty one once all are loaded, the search
// rows if those are there, and last the source's full fields.
const Feldauszug& Feldvorrat::auszug(qint64 id) {
  auto it = _auszuege.find(id);
  if (it != _auszuege.end()) return it->second;
  if (_auszuege_alle) return _leerer_auszug;
  // The search rows do not arrive in field order, yet in auszug_aus the last non-empty value of a
  // name wins. They are sorted first so that both sources of rows give the same excerpt.
  if (_such_alle && !_alle) return _auszuege.emplace(id, auszug_aus(in_feldordnung(suchfelder(id)))).first->second;
  return _auszuege.emplace(id, auszug_aus(von(id))).first->second;
}

QString Feldvorrat::basis(const Wert& quell_basis, const QString& url) {
  const QString text = basis_text(quell_basis);
  auto it = _basen.constFind(text);
  if (it == _basen.constEnd()) {
    const QString gefaltet = texte::falten(texte::trimmen(text));
    // An empty entry means that the text decides nothing, as with "auto"; the shop then decides
    // below. Only this part is cached by text, because the answer by shop changes with the url.
    it = _basen.insert(text, gefaltet == u"netto"_s || gefaltet == u"brutto"_s ? gefaltet : QString());
  }
  if (!it->isEmpty()) return *it;
  return db::NETTO_DOMAINS().contains(shop(url)) ? u"netto"_s : u"brutto"_s;
}

double Feldvorrat::satz(const Zeile& quelle) {
  // The rate is calculated once per combination of these three values. The separator keeps "1" and
  // "9" apart from "19" and an empty text. If _mwst_effektiv comes to depend on a further column,
  // that column has to join the key, or sources would share a wrong rate.
  const QString schluessel = Datenbank::_wert(quelle, u"mwst_auto"_s).text() + QChar(0x1f) +
                             Datenbank::_wert(quelle, u"mwst_satz"_s).text() + QChar(0x1f) +
                             Datenbank::_wert(quelle, u"bereich"_s).text();
  auto it = _saetze.constFind(schluessel);
  if (it == _saetze.constEnd()) it = _saetze.insert(schluessel, _db._mwst_effektiv(quelle));
  return *it;
}

// Reads the sources and numbers the articles in the order first seen; ids, schluessel and
// artikel_nr run parallel to quellen. The old content is let go before the new is read, so the two
// do not fill memory together.
void Listenvorrat::lesen(Datenbank& db, const Verbindung::Stand& jetzt) {
  loslassen();
  quellen = std::make_shared<const std::vector<Quelle>>(db.alle_artikel());
  felder = std::make_shared<Feldvorrat>(db);
  gruppen = std::make_shared<Gruppenvorrat>();
  QHash<QString, std::size_t> nummer_von;
  QSet<std::size_t> geaenderte;
  geaenderte_quellen = 0;
  ids.reserve(quellen->size());
  schluessel.reserve(quellen->size());
  artikel_nr.reserve(quellen->size());
  Quellspalten& sp = felder->spalten;
  for (const Quelle& quelle : *quellen) {
    ids.push_back(sp.von(quelle, Quellspalten::id).ganz().value_or(0));
    schluessel.push_back(schluessel_von(sp.text(quelle, Quellspalten::eigene_nummer)));
    auto nummer = nummer_von.constFind(schluessel.back());
    // The size is taken before the insert and is thus the next free number: the keys a, b, a, c
    // get 0, 1, 0, 2, and artikel becomes 3. Gruppenvorrat uses these numbers as indexes.
    if (nummer == nummer_von.constEnd()) nummer = nummer_von.insert(schluessel.back(), std::size_t(nummer_von.size()));
    artikel_nr.push_back(*nummer);
    if (sp.wahr(quelle, Quellspalten::geaendert)) {
      ++geaenderte_quellen;
      // The set counts an article once, however many of its sources changed: two changed sources
      // of one article give 2 for the sources and 1 for the articles.
      geaenderte.insert(artikel_nr.back());
    }
  }
  artikel = nummer_von.size();
  geaenderte_artikel = geaenderte.size();
  // Database and state are entered last. If a query above throws, datenbank is still null from
  // loslassen, so a half-read store does not pass for a complete one.
  datenbank = &db;
  stand = jetzt;
}

// The large parts are handed to nebenher_freigeben, the small ones cleared on the spot. The
// explicit reset or clear after each move gives the member a definite empty state. A list still on
// display holds its own share of the sources, so they stay until it goes too.
void Listenvorrat::loslassen() {
  datenbank = nullptr;
  if (quellen) nebenher_freigeben(std::move(quellen));
  quellen.reset();
  if (!schluessel.empty()) nebenher_freigeben(std::move(schluessel));
  schluessel.clear();
  ids.clear();
  // clear alone would keep the memory reserved for the old number of rows.
  ids.shrink_to_fit();
  artikel_nr.clear();
  artikel_nr.shrink_to_fit();
  if (!flach.empty()) nebenher_freigeben(std::move(flach));
  flach.clear();
  if (felder) nebenher_freigeben(std::move(felder));
  felder.reset();
  if (gruppen) nebenher_freigeben(std::move(gruppen));
  gruppen.reset();
}

// Needs a preceding lesen, since quellen, ids and felder must be there. The entry is built at the
// first request and then shared between rebuilds, so a new filter or sort order does not repeat
// the work for a source.
const std::shared_ptr<const Flachquelle>& Listenvorrat::flachquelle(std::size_t platz) {
  if (flach.size() != quellen->size()) flach.resize(quellen->size());
  std::shared_ptr<const Flachquelle>& eintrag = flach[platz];
  if (!eintrag) {
    const Quelle& quelle = (*quellen)[platz];
    Quellspalten& sp = felder->spalten;
    auto neu = std::make_shared<Flachquelle>();
    // A bare pointer into *quellen: whoever keeps this entry must also keep the vector, as
    // Flachliste does.
    neu->quelle = &quelle;
    neu->id = ids[platz];
    neu->felder = felder->auszug(neu->id);
    const QString url = sp.text(quelle, Quellspalten::url);
    neu->shop = felder->shop(url);
    neu->basis = felder->basis(sp.von(quelle, Quellspalten::quell_preisbasis), url);
    neu->satz = felder->satz(quelle);
    eintrag = std::move(neu);
  }
  return eintrag;
}

std::shared_ptr<const Zellstil> Listenvorrat::stil(const Farben& farben, const QFont& schrift) {
  // A count of 1 means that only this vector still holds the style, so no list uses it and it can
  // go. The new style is added afterwards; its own count would otherwise have to be considered
  // here.
  std::erase_if(stile, [](const std::shared_ptr<const Zellstil>& s) { return s.use_count() == 1; });
  auto neu = std::make_shared<const Zellstil>(farben, schrift);
  stile.push_back(neu);
  return neu;
}

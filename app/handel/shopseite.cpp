/*
 * Gathers the state of every shop from the store and the profile cookies, turns it into table
 * rows, and carries out removals on those rows. A fill groups the sources by domain, inverts the
 * cookie lists into host to profiles, derives each shop's state and entries, and then rebuilds the
 * table. Column 0 carries the domain and the entry as item data, which the selection, click and
 * removal methods read back instead of the visible text. Cookie lists stay in a memo shared by
 * successive fills until it is dropped, and the shop states of the last fill stay for the step
 * lookup. Opening a shop or removing an entry changes state or store but not the table, so another
 * fill has to follow.
 */
#include "shopseite.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

#include "anmeldepflicht.h"
#include "db.h"
#include "haendler.h"
#include "rueckfrage.h"
#include "shopfenster.h"
#include "sprache.h"
#include "texte.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;
using Eintrag = shopseite::Shopeintrag;
using shopseite::Shopstand;

namespace shopseite {

// The first unmet condition wins, so the order of the tests is the order of the work. A shop that
// needs a login, has none and has 0 fields gives "anmelden"; once logged in, the same shop gives
// "preisstelle". A missing search comes last and gets a quiet colour because it is voluntary.
Schritt naechster_schritt(bool anmeldung_noetig, bool angemeldet, int felder, bool suche) {
  if (anmeldung_noetig && !angemeldet) return {u"anmelden"_s, t(u"Anmelden"_s), u"warnung"_s};
  if (felder <= 0) return {u"preisstelle"_s, t(u"Preisstelle festlegen"_s), u"warnung"_s};
  if (!suche) return {u"suche"_s, t(u"Suche einrichten (freiwillig)"_s), u"schrift_leise"_s};
  return {u"fertig"_s, t(u"einsatzbereit"_s), u"gut"_s};
}

const std::map<QString, std::pair<QString, QString>>& schrittworte() {
  // Built at the first call and kept for the rest of the run, so the texts keep the language that
  // was set at that moment. The keys must match those naechster_schritt() returns.
  static const std::map<QString, std::pair<QString, QString>> worte{
      {u"anmelden"_s,
       {t(u"Anmelden"_s), t(u"Öffnet den Shop im eingebauten Browser. Melden Sie sich dort an und wählen Sie Ihren "
                            u"Markt – danach sieht das Programm dieselben Preise wie Sie."_s)}},
      {u"preisstelle"_s,
       {t(u"Preisstelle festlegen"_s), t(u"Zeigen Sie einmal, wo auf einer Artikelseite dieses Shops der Preis steht. "
                                         u"Danach gilt das für alle Artikel dieses Shops."_s)}},
      {u"suche"_s,
       {t(u"Suche einrichten"_s), t(u"Freiwillig: Wenn das Programm auch bei diesem Shop suchen können soll, führen "
                                    u"Sie eine Suche einmal vor."_s)}},
      {u"fertig"_s,
       {t(u"Händler öffnen"_s), t(u"Alles eingerichtet. Der Knopf öffnet den Shop, etwa um eine abgelaufene "
                                  u"Anmeldung zu erneuern."_s)}},
  };
  return worte;
}

bool anmeldung_noetig(Datenbank&, const QString& shop, const std::set<QString>& vermerkt) {
  // A mark decides at once; the catalogue is asked just for unmarked shops. A shop that is neither
  // marked nor in the catalogue needs no login.
  if (vermerkt.count(shop)) return true;
  const std::optional<Haendler> katalog = haendler::nach_domain(shop);
  return katalog && katalog->gross;
}

QString zeitpunkt_anzeige(const QString& stempel) {
  const std::optional<QDateTime> zeitpunkt = zeit::lesen(stempel);
  return zeitpunkt ? zeitpunkt->toString(u"dd.MM.yyyy  HH:mm"_s) : stempel;
}

}  // namespace shopseite

namespace {

QString ohne_punkte(const QString& host) {
  // Cookie hosts can come with a leading dot. Dropping it and folding the case makes ".Shop.de"
  // and "shop.de" one key in the host map of fuellen().
  qsizetype anfang = 0;
  while (anfang < host.size() && host[anfang] == u'.') ++anfang;
  return host.mid(anfang).toLower();
}

// The fields that make a price place: the image field is read by itself and never counts.
QStringList nutzfeldnamen(const std::optional<Feldsatz>& vorlage, int* anzahl) {
  QStringList namen;
  int n = 0;
  if (vorlage)
    for (const Feld& feld : *vorlage) {
      if (db::ist_produktbild_feld(feld)) continue;
      // A field without a name still counts but adds no name, so the count can be larger than the
      // list: three fields, one of them nameless, give 3 and two names.
      ++n;
      if (!texte::ist_leer(feld.name)) namen << feld.name;
    }
  if (anzahl) *anzahl = n;
  return namen;
}

// A search is set up when the retailer's row says how to search: an address or a marked field.
bool suche_eingerichtet(const std::optional<Suchvorlage>& zeile) {
  if (!zeile) return false;
  // One filled column is enough. An existing row alone proves nothing, since removing the search
  // set-up leaves the retailer's row in place with its other values.
  for (const char16_t* spalte : {u"such_url", u"suchfeld_selektor", u"treffer_selektor"})
    if (!texte::ist_leer(Datenbank::_wert(*zeile, QString::fromUtf16(spalte)).text())) return true;
  return false;
}

// An empty colour leaves the table's own text colour in place. The new item has no owner until the
// caller hands it to setItem(), which makes the table delete it.
QTableWidgetItem* zelle(const QString& text, const QString& farbe = {}, bool fett = false) {
  auto* eintrag = new QTableWidgetItem(text);
  if (!farbe.isEmpty()) eintrag->setForeground(QBrush(QColor(farbe)));
  if (fett) {
    QFont schrift = eintrag->font();
    schrift.setBold(true);
    eintrag->setFont(schrift);
  }
  return eintrag;
}

}  // namespace

// What one fill knows about one shop. It lives just as long as that fill; the part needed later is
// copied into shopstand.
struct Shopseite::Shopdaten {
  bool anmeldung_noetig = false;
  std::vector<Quelle> quellen;
  int ok = 0;
  QString letzte;
  std::optional<Feldsatz> vorlage;
  int felder = 0;
  bool suche = false;
};

Shopseite::Shopseite(Datenbank* db, QTableWidget* tabelle, Cookieleser leser)
    : _db(db), _tabelle(tabelle), _leser(std::move(leser)) {
  // Without this fallback an omitted reader would be an empty std::function, and the first cookie
  // read would throw.
  if (!_leser) _leser = [](const QString& profil) { return browser::gespeicherte_shops(profil); };
}

const browser::Shopliste& Shopseite::profilstand(const QString& name) {
  // An empty list is remembered too, so a profile without cookies is not read again. Map nodes do
  // not move, so the returned reference survives later insertions, but not
  // profilstand_verwerfen().
  auto gemerkt = _memo.find(name);
  if (gemerkt == _memo.end()) gemerkt = _memo.emplace(name, _leser(name)).first;
  return gemerkt->second;
}

void Shopseite::profilstand_verwerfen() { _memo.clear(); }

std::set<QString> Shopseite::_angemeldet(const QString& shop,
                                         const std::map<QString, std::set<QString>>& hosts) const {
  // Several hosts of one shop may name the same profile; the set keeps it once. The host map holds
  // no hosts with zero cookies, so being listed there is enough to count.
  std::set<QString> namen;
  for (const auto& [host, profile] : hosts)
    if (shopfenster::host_passt(host, shop)) namen.insert(profile.begin(), profile.end());
  return namen;
}

void Shopseite::fuellen(const Farben& farben) {
  // The cookie reads run an event loop, from which another fill can be requested. The flag turns
  // that inner call into a no-op, so two fills do not interleave.
  if (_fuellt || !_tabelle) return;
  _fuellt = true;
  // Clears the flag on every way out, including an exception from the store. Otherwise one failed
  // fill would block all later ones.
  struct Freigabe {
    bool& flagge;
    ~Freigabe() { flagge = false; }
  } const freigabe{_fuellt};

  // Everything is read first: the cookie reads wait in a nested event loop.
  std::map<QString, Shopdaten> shops;
  for (Quelle& quelle : _db->alle_artikel()) {
    // A source with a null address, or one that yields no domain, belongs to no shop and gets no
    // row.
    const QString domain = db::domain_von(quelle.ist_null(u"url"_s) ? QString() : quelle.text(u"url"_s));
    if (domain.isEmpty()) continue;
    Shopdaten& daten = shops[domain];
    if (!quelle.ist_null(u"letzter_status"_s) && quelle.text(u"letzter_status"_s) == u"ok"_s) ++daten.ok;
    // Compared as text, so the latest time wins as long as the stamps sort in time order, as
    // year-first stamps of one format do. An empty text is smaller than any stamp.
    if (!quelle.ist_null(u"letzte_pruefung"_s)) daten.letzte = std::max(daten.letzte, quelle.text(u"letzte_pruefung"_s));
    // Moved last, because the lines above still read from it.
    daten.quellen.push_back(std::move(quelle));
  }
  // Turns profile to hosts into host to profiles. If profiles A and B both hold cookies of
  // "shop.de", the map has one key "shop.de" with {A, B}, and each shop below needs just one pass
  // over it.
  std::map<QString, std::set<QString>> hosts;
  for (const QString& profil : _db->profilnamen())
    for (const auto& [host, anzahl] : profilstand(profil))
      if (anzahl > 0) hosts[ohne_punkte(host)].insert(profil);

  std::map<QString, std::set<QString>> angemeldet;
  std::map<QString, std::vector<Eintrag>> eintraege;
  // Read once here and passed down, so the loop does not query the marks again for each shop.
  const std::set<QString> vermerkt = anmeldepflicht::alle(*_db);
  // Cleared after the cookie loop, so schritt() still answers from the previous fill while those
  // reads wait.
  shopstand.clear();
  int zeilen = 0;
  for (auto& [domain, daten] : shops) {
    daten.vorlage = _db->vorlage_holen(domain);
    // Just the count is wanted here; the names are fetched again when the entry of an opened shop
    // is built.
    nutzfeldnamen(daten.vorlage, &daten.felder);
    daten.suche = suche_eingerichtet(_db->suchvorlage_holen(domain));
    daten.anmeldung_noetig = shopseite::anmeldung_noetig(*_db, domain, vermerkt);
    angemeldet[domain] = _angemeldet(domain, hosts);
    const bool login = !angemeldet[domain].empty();
    shopstand[domain] = Shopstand{
        daten.anmeldung_noetig, login, daten.felder, daten.suche,
        shopseite::naechster_schritt(daten.anmeldung_noetig, login, daten.felder, daten.suche).schluessel};
    // Built before the table is touched, because _eintraege() may itself have to read cookies, for
    // a profile that a source uses but profilnamen() did not list.
    if (offene_shops.count(domain)) eintraege[domain] = _eintraege(domain, daten, angemeldet[domain]);
    // One row for the shop plus one per entry: an opened shop with three entries takes 4 rows, a
    // closed one takes 1. The sum must match the rows written below.
    zeilen += 1 + static_cast<int>(eintraege[domain].size());
  }

  // The selected row is found again by its shop and entry, so a refill does not move it.
  QString war_shop;
  // Kind and name together identify an entry. The name alone would not do, since price place and
  // search of a shop both carry its domain as name.
  std::optional<std::pair<QString, QString>> war_eintrag;
  if (const QList<QTableWidgetItem*> gewaehlt = _tabelle->selectedItems(); !gewaehlt.isEmpty())
    if (const QTableWidgetItem* erste = _tabelle->item(gewaehlt.first()->row(), 0)) {
      war_shop = erste->data(shopseite::ROLLE_DOMAIN).toString();
      if (erste->data(shopseite::ROLLE_EINTRAG).canConvert<Eintrag>()) {
        const auto e = erste->data(shopseite::ROLLE_EINTRAG).value<Eintrag>();
        war_eintrag = std::pair{e.art, e.name};
      }
    }

  int wieder = -1;
  {
    // Holds back the table's signals while rows vanish and reappear, so no slot sees a half-filled
    // table. The block ends before selectRow() below, so that selection is announced normally.
    const QSignalBlocker still(_tabelle);
    _tabelle->clearSelection();
    // Going through zero deletes the old items, so no data of an earlier entry lingers in a row
    // that now belongs to a shop.
    _tabelle->setRowCount(0);
    _tabelle->setRowCount(zeilen);
    int zeile = 0;
    for (const auto& [domain, daten] : shops) {
      _shopzeile(zeile, domain, daten, angemeldet[domain], farben);
      if (domain == war_shop && !war_eintrag) wieder = zeile;
      ++zeile;
      for (const Eintrag& eintrag : eintraege[domain]) {
        _eintragszeile(zeile, domain, eintrag, farben);
        if (domain == war_shop && war_eintrag && *war_eintrag == std::pair{eintrag.art, eintrag.name}) wieder = zeile;
        ++zeile;
      }
    }
    spalten_einpassen();
  }
  // If the former row is gone, for example because its shop was closed or the entry removed, the
  // first row is selected.
  if (zeilen > 0) _tabelle->selectRow(wieder >= 0 ? wieder : 0);
  else _tabelle->clearSelection();
}

std::vector<Eintrag> Shopseite::_eintraege(const QString& shop, const Shopdaten& daten,
                                               const std::set<QString>& angemeldet) {
  std::map<QString, int> je_profil;
  for (const Quelle& quelle : daten.quellen) ++je_profil[Datenbank::profil_von(quelle)];
  const std::set<std::pair<QString, QString>> geloest = _db->geloeste_zuordnungen();
  // Profiles come from two sides: those with cookies at the shop and those its sources use. With
  // cookies in A and two sources on B, both are listed, A with 0 sources and B with 2.
  std::set<QString> namen(angemeldet.begin(), angemeldet.end());
  for (const auto& [name, anzahl] : je_profil) namen.insert(name);

  std::vector<Eintrag> eintraege;
  for (const QString& name : namen) {
    const auto gezaehlt = je_profil.find(name);
    const int artikel = gezaehlt == je_profil.end() ? 0 : gezaehlt->second;
    if (geloest.count({shop, name})) {
      // A detached pair stays hidden until a source of the shop uses the profile again.
      if (artikel == 0) continue;
      // Takes the detachment back in the store, so a fill can write as well as read.
      _db->zuordnung_loesen(shop, name, false);
    }
    QStringList hinweis;
    for (const auto& [host, anzahl] : profilstand(name))
      if (anzahl > 0 && shopfenster::host_passt(host, shop)) {
        // The number is that of the first matching host with cookies, not a sum: hosts with 5 and
        // 2 cookies show 5 or 2, depending on the list's order, not 7.
        hinweis << t(u"{zahl} Cookies"_s).replace(u"{zahl}"_s, QString::number(anzahl));
        break;
      }
    if (artikel > 0)
      hinweis << (artikel == 1 ? t(u"1 Artikel"_s) : t(u"{zahl} Artikel"_s).replace(u"{zahl}"_s, QString::number(artikel)));
    eintraege.push_back({u"markt"_s, name, t(u"Markt / Anmeldung"_s), hinweis.join(u"  ·  "_s), artikel});
  }
  if (daten.felder > 0)
    eintraege.push_back({u"preisstelle"_s, shop, t(u"Preisstelle"_s),
                         texte::anfang(nutzfeldnamen(daten.vorlage, nullptr).join(u", "_s), 80),
                         static_cast<int>(daten.quellen.size())});
  // The count stays 0 because the question asked before removing a search does not mention
  // sources.
  if (daten.suche) eintraege.push_back({u"suche"_s, shop, t(u"Suche"_s), t(u"eingerichtet"_s), 0});
  return eintraege;
}

void Shopseite::_shopzeile(int zeile, const QString& domain, const Shopdaten& daten,
                           const std::set<QString>& angemeldet, const Farben& farben) {
  using namespace shopseite;
  // Computed from the same four values as the key in shopstand, so the word in the row and the
  // step button agree.
  const Schritt schritt = naechster_schritt(daten.anmeldung_noetig, !angemeldet.empty(), daten.felder, daten.suche);
  QTableWidgetItem* erste = zelle((offene_shops.count(domain) ? u"▾  "_s : u"▸  "_s) + domain, {}, true);
  // The visible text starts with an arrow, so the plain domain is kept separately for everything
  // that reads the row back.
  erste->setData(ROLLE_DOMAIN, domain);
  _tabelle->setItem(zeile, SPALTE_HAENDLER, erste);
  _tabelle->setItem(zeile, SPALTE_SCHRITT, zelle(schritt.wort, farben.wert(schritt.farbe), true));

  const QStringList namen(angemeldet.begin(), angemeldet.end());  // a std::set is sorted
  // An existing login is shown even where none is needed, as "ja (A, B)". Without one, the need
  // decides between "fehlt" and "nicht nötig".
  _tabelle->setItem(zeile, SPALTE_ANMELDUNG,
                    !angemeldet.empty()     ? zelle(t(u"ja ({namen})"_s).replace(u"{namen}"_s, namen.join(u", "_s)), farben.gut)
                    : daten.anmeldung_noetig ? zelle(t(u"fehlt"_s), farben.warnung)
                                             : zelle(t(u"nicht nötig"_s), farben.schrift_zart));
  _tabelle->setItem(zeile, SPALTE_PREISSTELLE,
                    daten.felder > 0
                        ? zelle(daten.felder == 1 ? t(u"1 Feld"_s)
                                                    : t(u"{zahl} Felder"_s).replace(u"{zahl}"_s, QString::number(daten.felder)),
                              farben.gut)
                        : zelle(t(u"fehlt"_s), farben.warnung));
  _tabelle->setItem(zeile, SPALTE_SUCHE,
                    daten.suche ? zelle(t(u"eingerichtet"_s)) : zelle(t(u"nicht nötig"_s), farben.schrift_zart));
  const int gesamt = static_cast<int>(daten.quellen.size());
  QTableWidgetItem* artikel = zelle(QString::number(gesamt));
  artikel->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  _tabelle->setItem(zeile, SPALTE_ARTIKEL, artikel);
  _tabelle->setItem(zeile, SPALTE_ABFRAGE, zelle(daten.letzte.isEmpty() ? u"—"_s : zeitpunkt_anzeige(daten.letzte)));
  // Three levels: 3 of 3 is good, 1 of 3 a warning, 0 of 3 an error. The total is at least 1,
  // because a shop exists here through its sources.
  const QString farbe = daten.ok == gesamt ? farben.gut : daten.ok > 0 ? farben.warnung : farben.fehler;
  QTableWidgetItem* zustand =
      zelle(QString::number(daten.ok) + u' ' + t(u"von"_s) + u' ' + QString::number(gesamt), farbe);
  zustand->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  _tabelle->setItem(zeile, SPALTE_ZUSTAND, zustand);
}

void Shopseite::_eintragszeile(int zeile, const QString& domain, const Eintrag& eintrag, const Farben& farben) {
  using namespace shopseite;
  const QString tipp = t(u"Rechtsklick entfernt diesen Eintrag."_s);
  // Columns without text get an item too, so the tooltip appears across the whole row.
  for (int spalte = 0; spalte < _tabelle->columnCount(); ++spalte) {
    QString text;
    if (spalte == SPALTE_HAENDLER) text = u"        └─  "_s + eintrag.wort;
    if (spalte == SPALTE_SCHRITT) text = eintrag.name;
    if (spalte == SPALTE_ANMELDUNG) text = eintrag.hinweis;
    QTableWidgetItem* eintragszelle = zelle(text, farben.schrift_leise);
    eintragszelle->setToolTip(tipp);
    if (spalte == SPALTE_HAENDLER) {
      eintragszelle->setData(ROLLE_DOMAIN, domain);
      // This value is what tells a child row from a shop row, both in eintrag_in() and when
      // fuellen() restores the selection.
      eintragszelle->setData(ROLLE_EINTRAG, QVariant::fromValue(eintrag));
    }
    _tabelle->setItem(zeile, spalte, eintragszelle);
  }
}

void Shopseite::spalten_einpassen() {
  _tabelle->resizeColumnsToContents();
  QHeaderView* kopf = _tabelle->horizontalHeader();
  // With contents of 60 and a header of 90 pixels the column becomes 98 wide.
  for (int spalte = 0; spalte < _tabelle->columnCount(); ++spalte)
    _tabelle->setColumnWidth(spalte, std::max(kopf->sectionSizeHint(spalte), _tabelle->columnWidth(spalte)) + 8);
}

QString Shopseite::gewaehlter_shop() const {
  if (!_tabelle) return {};
  const QList<QTableWidgetItem*> gewaehlt = _tabelle->selectedItems();
  if (gewaehlt.isEmpty()) return {};
  // The selected item may lie in any column, but the domain is kept in column 0 of its row.
  const QTableWidgetItem* erste = _tabelle->item(gewaehlt.first()->row(), 0);
  return erste ? erste->data(shopseite::ROLLE_DOMAIN).toString() : QString();
}

QString Shopseite::schritt(const QString& domain) const {
  const auto stand = shopstand.find(domain);
  return stand == shopstand.end() || stand->second.schritt.isEmpty() ? u"anmelden"_s : stand->second.schritt;
}

std::optional<Eintrag> Shopseite::eintrag_in(int zeile) const {
  const QTableWidgetItem* erste = _tabelle ? _tabelle->item(zeile, 0) : nullptr;
  // A shop row has nothing under this role; the invalid QVariant cannot be converted, which gives
  // the empty result.
  if (!erste || !erste->data(shopseite::ROLLE_EINTRAG).canConvert<Eintrag>()) return std::nullopt;
  return erste->data(shopseite::ROLLE_EINTRAG).value<Eintrag>();
}

bool Shopseite::umklappen(int zeile, int spalte) {
  if (spalte != shopseite::SPALTE_HAENDLER || eintrag_in(zeile)) return false;
  const QTableWidgetItem* erste = _tabelle ? _tabelle->item(zeile, 0) : nullptr;
  const QString domain = erste ? erste->data(shopseite::ROLLE_DOMAIN).toString() : QString();
  if (domain.isEmpty()) return false;
  // erase() returns how many elements it removed: 1 means the shop was open and is now closed, 0
  // means it was closed and is now added.
  if (!offene_shops.erase(domain)) offene_shops.insert(domain);
  return true;
}

std::optional<QString> Shopseite::eintrag_entfernen(QWidget* eltern, const QString& wirt, const Eintrag& eintrag) {
  // Refused before any question, because this profile is the one the sources of a removed entry
  // are moved to below.
  if (eintrag.art == u"markt"_s && eintrag.name == browser::STANDARD) {
    rueckfrage::information(eltern, t(u"Markt / Anmeldung"_s),
                            t(u"„Standard“ lässt sich nicht entfernen – es ist der Zustand, auf den alles zurückfällt."_s));
    return std::nullopt;
  }
  // The number comes from the entry as the last fill built it. The sources actually moved are
  // looked up afresh after the answer.
  const QString anzahl = QString::number(eintrag.artikel);
  QString frage;
  if (eintrag.art == u"markt"_s) {
    frage = t(u"Zuweisung „{name}“ für {shop} entfernen?"_s).replace(u"{name}"_s, eintrag.name).replace(u"{shop}"_s, wirt) +
            u"\n\n"_s +
            (eintrag.artikel > 0
                 ? t(u"{zahl} Artikel dieses Shops laufen darüber und fallen auf „Standard“ zurück."_s).replace(u"{zahl}"_s, anzahl)
                 : t(u"Kein Artikel dieses Shops läuft darüber."_s)) +
            u'\n' +
            t(u"Die Anmeldung „{name}“ selbst bleibt erhalten und kann anderen Shops weiter dienen. Ganz löschen können "
              u"Sie sie im Bereich „Märkte / Anmeldungen“."_s)
                .replace(u"{name}"_s, eintrag.name);
  } else if (eintrag.art == u"preisstelle"_s) {
    frage = t(u"Preisstelle für „{name}“ entfernen?"_s).replace(u"{name}"_s, eintrag.name) + u"\n\n"_s +
            (eintrag.artikel > 0 ? t(u"{zahl} Artikel dieses Shops nutzen sie."_s).replace(u"{zahl}"_s, anzahl)
                                 : t(u"Kein Artikel nutzt sie derzeit."_s)) +
            u'\n' +
            t(u"Bereits eingerichtete Artikel behalten ihre Felder. Neue Artikel dieses Shops müssten die Preisstelle "
              u"wieder einzeln bekommen."_s);
  } else if (eintrag.art == u"suche"_s) {
    frage = t(u"Sucheinrichtung für „{name}“ entfernen?"_s).replace(u"{name}"_s, eintrag.name) + u"\n\n"_s +
            t(u"Das Programm kann diesen Shop danach nicht mehr von sich aus durchsuchen. Preise werden weiterhin "
              u"abgefragt."_s);
  } else {
    // An unknown kind ends here without a question and without touching the store.
    return std::nullopt;
  }
  if (rueckfrage::frage(eltern, t(u"Entfernen"_s), frage) != QMessageBox::Yes) return std::nullopt;

  if (eintrag.art == u"markt"_s) {
    std::vector<qint64> ids;
    // Just this shop's sources on this profile are moved. Sources of other shops that use the same
    // profile keep it.
    for (const Quelle& quelle : _db->artikel_mit_domain(wirt))
      if (Datenbank::profil_von(quelle) == eintrag.name) ids.push_back(*quelle.ganz(u"id"_s));
    // Has to go along with the detachment below: if sources still used the profile, the next fill
    // would count them, lift the detachment and show the entry again.
    _db->artikel_profil_setzen(ids, browser::STANDARD);
    // The profile keeps its cookies, so without this mark the next fill would list it under the
    // shop again with 0 sources.
    _db->zuordnung_loesen(wirt, eintrag.name);
    // Makes the next fill read the cookies anew instead of using the remembered lists.
    profilstand_verwerfen();
    return t(u"Zuordnung von {shop} zu „{name}“ entfernt – die Anmeldung „{name}“ selbst bleibt erhalten."_s)
        .replace(u"{shop}"_s, wirt)
        .replace(u"{name}"_s, eintrag.name);
  }
  if (eintrag.art == u"preisstelle"_s) {
    // For a price place the entry's name is the shop's domain, which is the key vorlage_holen()
    // was asked with.
    _db->vorlage_loeschen(eintrag.name);
    return t(u"Preisstelle für {name} entfernt."_s).replace(u"{name}"_s, eintrag.name);
  }
  // Only the search set-up goes: the retailer keeps its name, its tick in the comparison and
  // its own mark.
  _db->suchvorlage_speichern(eintrag.name, {});
  return t(u"Sucheinrichtung für {name} entfernt."_s).replace(u"{name}"_s, eintrag.name);
}

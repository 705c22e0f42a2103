// The result side of the market comparison: the hit table, the preview, the login and market
// prompts with the set-up preview and the reload of one retailer, and the take-over of a hit
// as a new competitor source.

#include "marktsuche.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <set>

#include "anmeldepflicht.h"
#include "desktop.h"
#include "haendler.h"
#include "layouthilfe.h"
#include "netz.h"
#include "price_parse.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "texte.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// The one wholesale retailer whose prices need a login, and its login page.
const QSet<QString>& LOGIN_SHOPS() {
  static const QSet<QString> shops{u"metro.de"_s};
  return shops;
}

QString login_url(const QString& shop) {
  if (LOGIN_SHOPS().contains(shop)) return u"https://www."_s + shop + u"/metro/services/idamstream/login?returnUrl=/"_s;
  return {};
}

QString ohne_www(const QString& domain) {
  QString d = texte::klein(texte::trimmen(domain));
  if (d.startsWith(u"www."_s)) d.remove(0, 4);
  return d;
}

// "1234.5" with `tausender` between groups of three and `komma` before two decimals.
QString betrag(double wert, QChar tausender, QChar komma) {
  // The sign is taken off first, so that the grouping below counts digits only; it is put back in
  // the return line.
  const QString fest = zahltext::fest(std::abs(wert), 2);
  const qsizetype punkt = fest.indexOf(u'.');
  QString ganz = fest.left(punkt);
  // Works from the right, so a separator already inserted does not shift the places still to come.
  // "1234567" is cut at 4 and then at 1, giving "1,234,567"; "123" starts at 0 and gets none.
  for (qsizetype i = ganz.size() - 3; i > 0; i -= 3) ganz.insert(i, tausender);
  return (wert < 0 ? u"-"_s : QString()) + ganz + komma + fest.mid(punkt + 1);
}

// Sort key for a hit without a price: it puts such hits behind priced ones that are otherwise
// equal. It is never shown.
constexpr double OHNE_PREIS = 1e9;

}  // namespace

// The retailer key of a hit. _shop_nachladen compares it with the domain to find the hits it has
// to drop.
QString MarktSucheDialog::_shop_von(const Markttreffer& hit) {
  return hit.shop.isEmpty() ? db::domain_von(hit.url) : hit.shop;
}

QString MarktSucheDialog::_preistext(const Markttreffer& hit) const {
  if (hit.preis) {
    // A catalogue retailer's prices are in its country's currency, whatever country is active.
    const std::optional<Haendler> katalog = haendler::nach_domain(_shop_von(hit));
    // The catalogue's country wins, then the active country from the database; without a database
    // it is Germany.
    const QString land = katalog && !katalog->land.isEmpty() ? katalog->land : db ? haendler::land_aktiv(*db) : u"DE"_s;
    // 1234.5 becomes "$1,234.50" here and "CHF 1'234.50" below; every other country falls through
    // to the euro format.
    if (land == u"US"_s) return u"$"_s + betrag(*hit.preis, u',', u'.');
    if (land == u"CH"_s) return u"CHF "_s + betrag(*hit.preis, u'\'', u'.');
    return price_parse::format_de(*hit.preis) + u" €"_s;
  }
  // Without a price the hint decides the text. Hints are compared as untranslated codes, and only
  // the result goes through t(); an unknown hint reads as a missing market or login, no hint as a
  // dash.
  const QString hinweis = hit.preis_hinweis.value_or(QString());
  if (hinweis == u"ohne Onlinepreis"_s) return t(u"kein Onlinepreis"_s);
  if (hinweis == u"Anmeldung"_s) return t(u"Anmeldung nötig"_s);
  if (!hinweis.isEmpty()) return t(u"Standort/Login"_s);
  return u"—"_s;
}

// Rebuilds _sichtbar from treffer, which itself stays complete and unsorted. A table row is the
// index into _sichtbar, and _gewaehlt relies on that, so the two must be filled together and the
// widget must not be sorted on its own.
void MarktSucheDialog::_tabelle_fuellen() {
  _sichtbar.clear();
  const bool zubehoer = opt_zubehoer->isChecked();
  for (const Markttreffer& hit : treffer)
    if (zubehoer || !hit.merch) _sichtbar.push_back(hit);
  // Accessories go last whatever their points; then come more points, the better fit and the lower
  // price. The sort is stable, so hits equal in all four keep the order in which they were found.
  std::stable_sort(_sichtbar.begin(), _sichtbar.end(), [](const Markttreffer& a, const Markttreffer& b) {
    if (a.merch != b.merch) return !a.merch;
    if (a.punkte != b.punkte) return a.punkte > b.punkte;
    if (a.passgenauigkeit != b.passgenauigkeit) return a.passgenauigkeit > b.passgenauigkeit;
    return a.preis.value_or(OHNE_PREIS) < b.preis.value_or(OHNE_PREIS);
  });

  // The table's own signals stay blocked until the function returns, so no connected slot sees
  // half-filled rows. That is why _auswahl is called by hand at the end.
  const QSignalBlocker sperre(tabelle);
  tabelle->clearSelection();
  tabelle->setRowCount(static_cast<int>(_sichtbar.size()));
  for (int zeile = 0; zeile < static_cast<int>(_sichtbar.size()); ++zeile) {
    const Markttreffer& hit = _sichtbar[static_cast<size_t>(zeile)];
    auto* haendler_zelle = new QTableWidgetItem(_anzeigename(hit.shop));
    haendler_zelle->setData(ROLLE_TREFFER, zeile);
    auto* preis_zelle = new QTableWidgetItem(_preistext(hit));
    preis_zelle->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* name_zelle = new QTableWidgetItem(hit.titel);
    if (hit.merch) {
      name_zelle->setForeground(QBrush(QColor(farben.warnung)));
      name_zelle->setToolTip(t(u"Zubehör/Fanartikel – vermutlich nicht der gesuchte Artikel."_s));
    }
    // The table takes ownership of the items and deletes those they replace.
    tabelle->setItem(zeile, 0, haendler_zelle);
    tabelle->setItem(zeile, 1, preis_zelle);
    tabelle->setItem(zeile, 2, name_zelle);
  }
  // The selection was cleared above, so this disables both buttons and loads no preview.
  _auswahl();
}

// Returns a copy, so the hit stays valid when _sichtbar is rebuilt, for instance while a dialog is
// open.
std::optional<Markttreffer> MarktSucheDialog::_gewaehlt() const {
  const QList<QTableWidgetItem*> gewaehlt = tabelle->selectedItems();
  if (gewaehlt.isEmpty()) return std::nullopt;
  int erste = gewaehlt.first()->row();
  // Selected items come in no promised order, so the topmost row is searched for.
  for (const QTableWidgetItem* zelle : gewaehlt) erste = std::min(erste, zelle->row());
  if (erste < 0 || erste >= static_cast<int>(_sichtbar.size())) return std::nullopt;
  return _sichtbar[static_cast<size_t>(erste)];
}

void MarktSucheDialog::_auswahl() {
  const std::optional<Markttreffer> hit = _gewaehlt();
  btn_browser->setEnabled(hit.has_value());
  const bool mit_adresse = hit && netz::web_adresse(hit->url).has_value();
  btn_uebernehmen->setEnabled(mit_adresse);
  // During a run the buttons still follow the selection, but the view is left alone because a lane
  // or the engine pass may be using it.
  if (!mit_adresse || _laeuft) return;
  const QString shop = _shop_von(*hit);
  const QString hinweis = hit->preis_hinweis.value_or(QString());
  // A hit with a hint leads to the shop's set-up page instead of the product page.
  if (!hinweis.isEmpty()) {
    _shop_einrichten_vorschau(shop, hinweis);
    return;
  }
  _vorschau_laden(hit->url, _profil_fuer_domain(shop));
}

void MarktSucheDialog::_vorschau_laden(const QString& url, const QString& profil) {
  const std::optional<QUrl> adresse = netz::web_adresse(url);
  if (!adresse) return;
  // A page belongs to one browser profile, so another profile needs a new page; otherwise the
  // present one is reused. Setting up can fail, hence the second check of the page.
  if (!seite || profil != _seiten_profil) _seite_aufsetzen(profil);
  if (seite) seite->setUrl(*adresse);
}

void MarktSucheDialog::im_browser() {
  const std::optional<Markttreffer> hit = _gewaehlt();
  if (!hit) return;
  const std::optional<QUrl> adresse = netz::web_adresse(hit->url);
  if (!adresse) return;
  desktop::oeffnen(*adresse);
}

// ---- login and market prompts ----

void MarktSucheDialog::_login_merken(const QString& shop, const std::vector<Markttreffer>& passende) {
  if (passende.empty()) return;
  for (const Markttreffer& hit : passende)
    if (hit.preis) return;
  std::set<QString> hinweise;
  for (const Markttreffer& hit : passende) hinweise.insert(hit.preis_hinweis.value_or(QString()));
  QString art;
  // A login outranks a market choice, and a shop in LOGIN_SHOPS counts as a login even when its
  // hits carry no hint. If the only hints are empty or "ohne Onlinepreis", the kind stays empty
  // and nothing is noted.
  if (hinweise.contains(u"Anmeldung"_s) || LOGIN_SHOPS().contains(ohne_www(shop)))
    art = u"Anmeldung"_s;
  else
    for (const QString& hinweis : hinweise)
      if (!hinweis.isEmpty() && hinweis != u"ohne Onlinepreis"_s) art = u"markt"_s;
  if (art.isEmpty()) return;
  // A login wall seen here makes the retailers page suggest the login too.
  if (art == u"Anmeldung"_s && db) anmeldepflicht::setzen(*db, shop);
  for (auto& [domain, flag] : _login_noetig)
    if (domain == shop) {
      flag = art;
      return;
    }
  _login_noetig.emplace_back(shop, art);
}

// Asks one question for all noted shops but opens only one of them. _fertig clears _laeuft before
// calling this; otherwise the set-up preview would return at once.
void MarktSucheDialog::_login_aufforderung() {
  if (_login_noetig.empty()) return;
  QStringList anmeldung;
  QStringList alle;
  QString ziel;
  QString ziel_art;
  for (const auto& [domain, art] : _login_noetig) {
    alle << _anzeigename(domain);
    if (art == u"Anmeldung"_s) {
      anmeldung << _anzeigename(domain);
      // Holds only for the first login shop, which becomes the target. With a market shop noted
      // first and a login shop second, the question names and opens just the login shop.
      if (ziel_art != u"Anmeldung"_s) {
        ziel = domain;
        ziel_art = art;
      }
    }
  }
  QString text;
  if (!anmeldung.isEmpty()) {
    text = t(u"Bei {shops} ist eine Anmeldung nötig, um Preise zu sehen."_s).replace(u"{shops}"_s, anmeldung.join(u", "_s)) +
           u"\n\n"_s +
           t(u"Jetzt im Vorschaufenster anmelden? Die Anmeldung bleibt danach gespeichert und die Preise erscheinen "
             u"beim nächsten Suchlauf."_s);
  } else {
    // No entry needs a login here, so all of them lack a market and the first is opened.
    ziel = _login_noetig.front().first;
    ziel_art = _login_noetig.front().second;
    text = t(u"Bei {shops} fehlt der gewählte Markt für Preise."_s).replace(u"{shops}"_s, alle.join(u", "_s)) +
           u"\n\n"_s + t(u"Jetzt im Vorschaufenster den Markt wählen?"_s);
  }
  const auto antwort = rueckfrage::frage(this, t(u"Anmeldung nötig"_s), text, QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::Yes);
  if (antwort == QMessageBox::Yes) _shop_einrichten_vorschau(ziel, ziel_art);
}

void MarktSucheDialog::_shop_einrichten_vorschau(const QString& shop, const QString& art) {
  if (_laeuft || shop.isEmpty()) return;
  // The login or market choice is stored in the profile of the page, so the page must use the one
  // picked for this shop.
  const QString profil = _profil_fuer_domain(shop);
  if (!seite || profil != _seiten_profil) _seite_aufsetzen(profil);
  QString ziel = art == u"Anmeldung"_s ? login_url(ohne_www(shop)) : QString();
  if (ziel.isEmpty()) ziel = _basis_url(shop);
  if (const std::optional<QUrl> adresse = netz::web_adresse(ziel); adresse && seite) seite->setUrl(*adresse);
  // The button carries no domain; _nachladen_geklickt reads it from here.
  _einricht_shop = shop;
  const QString name = _anzeigename(shop);
  btn_nachladen->setText(t(u"{shop}-Preise jetzt holen"_s).replace(u"{shop}"_s, name));
  btn_nachladen->show();
  btn_nachladen->setEnabled(true);
  if (art == u"Anmeldung"_s)
    _melden(t(u"{shop} unten im Vorschaufenster einmal anmelden – die Anmeldung bleibt dann im Profil gespeichert und "
              u"die Preise erscheinen beim nächsten Suchlauf."_s)
                .replace(u"{shop}"_s, name),
            u"warnung"_s);
  else
    _melden(t(u"Bei {shop} unten im Vorschaufenster den Markt wählen (PLZ + Abhol-/Lieferservice) – er bleibt dann "
              u"gespeichert und die Preise erscheinen beim nächsten Suchlauf."_s)
                .replace(u"{shop}"_s, name),
            u"warnung"_s);
}

void MarktSucheDialog::_nachladen_geklickt() {
  if (!_einricht_shop.isEmpty()) _shop_nachladen(_einricht_shop);
}

void MarktSucheDialog::_shop_nachladen(const QString& domain) {
  // The reload repeats the last search term, so it needs an earlier search.
  if (_laeuft || _begriff.isEmpty() || domain.isEmpty()) return;
  btn_nachladen->hide();
  // The old hits go first, or the new run would add the same articles a second time.
  std::erase_if(treffer, [&](const Markttreffer& hit) { return _shop_von(hit) == domain; });
  _tabelle_fuellen();
  // The old note would bring the prompt up again after the run even if prices now appear.
  std::erase_if(_login_noetig, [&](const auto& flag) { return flag.first == domain; });
  // _google_start passes over shops in this set, so a reload without hits could not reach the
  // engine pass.
  _gefunden_shops.erase(domain);

  // One lane in the visible view and no cover: the user sees the pages load.
  _lauf_starten({domain}, true);
}

// ---- take-over ----

void MarktSucheDialog::uebernehmen() {
  const std::optional<Markttreffer> hit = _gewaehlt();
  if (!hit || !db) return;
  const std::optional<QUrl> adresse = netz::web_adresse(hit->url);
  if (!adresse) return;
  const QString url = texte::trimmen(hit->url);
  const QString domain = _shop_von(*hit);
  const QString name = _anzeigename(domain);

  QString nummer;
  if (artikel) {
    nummer = artikel->text(u"eigene_nummer"_s);
  } else {
    const std::optional<QString> eingabe = rueckfrage::text_eingeben(
        this, t(u"Als Artikel übernehmen"_s),
        t(u"Ihre eigene Artikelnummer für diesen Fund:"_s) + u"\n   "_s + texte::anfang(hit->titel, 70) + u"\n   "_s +
            t(u"bei {shop}"_s).replace(u"{shop}"_s, name));
    if (!eingabe) return;
    nummer = texte::trimmen(*eingabe);
  }
  if (texte::trimmen(nummer).isEmpty()) return;

  // The shop's own template is tried first, then the lookup by domain. Without either the source
  // is still created, and the closing message tells the user to have the fields detected.
  std::optional<Feldsatz> felder = db->vorlage_holen(domain);
  if (!felder) felder = db->vorlage_fuer_domain(domain);

  Quellangaben angaben;
  angaben.eigene_nummer = nummer;
  // The article's own name goes before the shop's title, so a known article keeps its wording.
  const QString eigene_bezeichnung = artikel ? texte::trimmen(artikel->text(u"bezeichnung"_s)) : QString();
  angaben.bezeichnung = texte::anfang(eigene_bezeichnung.isEmpty() ? hit->titel : eigene_bezeichnung, 160);
  angaben.url = url;
  angaben.browserprofil = _profil;
  angaben.ean = hit->ean;
  angaben.marke = hit->marke;
  angaben.felder = felder;
  db->artikel_anlegen(angaben);
  db->match_merken(nummer, domain, url, u"bestaetigt"_s, hit->titel, hit->passgenauigkeit);
  // Reached only when both database calls returned without throwing, so a failed take-over is not
  // counted.
  ++uebernommen;
  if (felder)
    _melden(t(u"Als Wettbewerbsquelle bei {shop} angelegt – der Preis kommt bei der nächsten Abfrage."_s)
                .replace(u"{shop}"_s, name),
            u"gut"_s);
  else
    _melden(t(u"Als Quelle bei {shop} angelegt. Für diesen Shop gibt es noch keine Vorlage – den Artikel einmal öffnen "
              u"und „Felder automatisch erkennen“ drücken."_s)
                .replace(u"{shop}"_s, name),
            u"warnung"_s);
}

/*
 * Runs through a list of articles one at a time: it loads each address, reads the page with the
 * selectors of all known variants, scores the variants and stores the fields of the best one with
 * the article. Control moves by timers and page signals from _naechster through _laden_bericht,
 * _pruefen, _lesen and _gelesen to _weiter_oder_entscheiden, which either reads again or decides;
 * _abschliessen then commits and starts the pause before the next article. If no variant convinces
 * and time remains, _entscheiden hands over to _automatisch_suchen. _zustand says which events
 * still count, and _schritt goes up whenever pending script answers become stale. The rules in
 * namespace vorlagenlauf depend on their arguments alone.
 */
#include "vorlagenlauf.h"

#include "browser.h"
#include "jsontext.h"
#include "price_parse.h"
#include "runner.h"
#include "sprache.h"
#include "texte.h"
#include "webjs.h"
#include "webjs_picker.h"

#include <QPointer>
#include <QRegularExpression>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <tuple>

using namespace Qt::Literals::StringLiterals;
using sprache::t;
using json = nlohmann::ordered_json;

namespace {

// The limit also keeps the conversion to milliseconds inside an int: 86400 * 1000 = 86,400,000.
constexpr int MAX_TIMEOUT_S = 86400;
constexpr int MAX_ZEIT_MS = 3600000;

// The substring test is case-sensitive, so callers fold the text first and the word lists are
// written in lower case.
bool enthaelt_eines(const QString& text, std::initializer_list<const char*> woerter) {
  for (const char* wort : woerter)
    if (text.contains(QString::fromUtf8(wort))) return true;
  return false;
}

QString spalte(const Zeile& zeile, const QString& name) { return Datenbank::_wert(zeile, name, QString()).text(); }

// The key is built from list positions, such as "2:0" for the first field of the third variant. It
// is the id in the reading job as well as the key of _bestes and _treffer, so the order of
// varianten and their fields must not change while an article is being read.
QString schluessel(int variante, int feld) { return QString::number(variante) + u':' + QString::number(feld); }

}  // namespace

// ---- the pure rules --------------------------------------------------------------------------

namespace vorlagenlauf {

// The first matching list wins, so special names stand before general ones: "staffelmenge" also
// contains "staffel" and "menge" and has to be caught before both. An empty result means that the
// field has no known kind.
QString feldart(const QString& name, bool ist_preis) {
  const QString n = texte::falten(name);
  if (enthaelt_eines(n, {"grundpreis", "basispreis", "unit price"})) return u"grundpreis"_s;
  if (enthaelt_eines(n, {"staffelmenge", "staffel menge", "mengenstaffel", "bulk quantity", "tier quantity"}))
    return u"staffelmenge"_s;
  // A tier name on a field that is no price ends here with an empty kind. Falling through would
  // turn "mengenpreis" into a unit, because it contains "menge".
  if (enthaelt_eines(n, {"staffel", "mengenpreis", "bulk", "tier"})) return ist_preis ? u"staffel"_s : QString();
  if (enthaelt_eines(n, {"artikelnummer", "artikel-nr", "sku", "ean", "gtin", "herstellernummer", "mpn"}))
    return u"nummer"_s;
  if (enthaelt_eines(n, {"bezeichnung", "produktname", "artikeltitel", "produkt titel"})) return u"bezeichnung"_s;
  if (enthaelt_eines(n, {"verfüg", "verfueg", "bestand", "lieferbar"})) return u"verfuegbar"_s;
  if (enthaelt_eines(n, {"inhalt", "gewicht", "einheit", "menge"})) return u"einheit"_s;
  return ist_preis ? u"preis"_s : QString();
}

// These two kinds tell which product a page shows; they drive the conflict check and the identity
// count in _bewerten.
bool ist_identitaetsart(const QString& art) { return art == u"nummer"_s || art == u"bezeichnung"_s; }

// Rates how likely a selector is to keep working; higher is better. "#price" gets 180 - 6 + 150 +
// 100 + 45 = 469, while "div" gets 180 - 3 - 500 + 45 = -278. Paths starting with '@' get 1000,
// above the 475 that no other path can exceed.
int weg_punkte(const QString& roh) {
  const QString weg = texte::trimmen(roh);
  if (weg.isEmpty()) return -10000;
  if (weg.startsWith(u'@')) return 1000;
  const qsizetype laenge = texte::laenge(weg);
  // -10000 lies below the starting value in stabiler_weg, so an overlong or heavily counted path
  // is not chosen even when it is the sole candidate.
  if (laenge > 260 || weg.count(u":nth-"_s) > 5) return -10000;
  const QString gefaltet = texte::falten(weg);
  // Length costs one point per character up to 180, and each child step costs eight more, so short
  // and shallow paths lead.
  int punkte = 180 - int(std::min<qsizetype>(laenge, 180)) - 8 * int(weg.count(u'>'));
  static const QStringList nackt{u"b"_s, u"p"_s, u"h1"_s, u"h2"_s, u"td"_s, u"div"_s, u"span"_s, u"strong"_s};
  // This compares the whole path, so a bare "span" is punished but "span.price" is not.
  if (nackt.contains(gefaltet)) punkte -= 500;
  if (enthaelt_eines(gefaltet, {"itemprop", "data-testid", "data-test", "data-qa", "#"})) punkte += 150;
  if (enthaelt_eines(gefaltet, {"price", "preis", "product", "article", "artikel", "sku", "gtin", "title", "name",
                                "bulk", "tier", "staffel"}))
    punkte += 100;
  if (!weg.contains(u":nth-"_s)) punkte += 45;
  if (weg.startsWith(u"html > body"_s) || weg.startsWith(u"body >"_s)) punkte -= 90;
  return punkte;
}

namespace {

// Keeps the first occurrence, so the order of the calls sets the priority of the paths.
void anhaengen(QStringList& liste, const QString& weg) {
  if (!weg.isEmpty() && !liste.contains(weg)) liste << weg;
}

}  // namespace

// Picks the best-rated path of a hit. Equal ratings keep the earlier one, which favours the hit's
// own selector over its variants. The result is empty if there is no path rated above -1000.
QString stabiler_weg(const Fund& fund) {
  QStringList wege;
  anhaengen(wege, fund.selektor);
  for (const QString& v : fund.varianten) anhaengen(wege, v);
  QString bester;
  int beste_punkte = -1000;
  for (const QString& weg : wege) {
    const int p = weg_punkte(weg);
    if (p > beste_punkte) {
      beste_punkte = p;
      bester = weg;
    }
  }
  return bester;
}

QStringList fallbacks(const Feld& feld) { return feld.selektor_alt.value_or(QStringList()); }

// The order matters: _entscheiden takes the first entry as the new selector and the rest as
// fallbacks. The paths stored so far come last, so they stay in the chain after a better one has
// taken the lead.
QStringList ausweichwege(const Feld& feld, const Fund& fund) {
  QStringList wege;
  anhaengen(wege, stabiler_weg(fund));
  anhaengen(wege, fund.selektor);
  for (const QString& v : fund.varianten) anhaengen(wege, v);
  anhaengen(wege, feld.selektor);
  for (const QString& v : fallbacks(feld)) anhaengen(wege, v);
  return wege;
}

namespace {

// Makes article numbers comparable regardless of separators: "ab-12.34" and "ab 1234" both become
// "ab1234".
QString nur_zeichen(const QString& text) {
  static const QRegularExpression fremd(u"[^a-z0-9]"_s);
  return texte::falten(texte::trimmen(text)).remove(fremd);
}

// Reduces a title to its telling words of three or more characters. Pure numbers and stop words
// drop out because they occur in titles of unrelated products: "kabel 100 stück rot" leaves
// "kabel" and "rot".
std::set<QString> wortmenge(const QString& text) {
  static const QRegularExpression wort(u"[a-z0-9äöüß]{3,}"_s);
  static const QRegularExpression ziffern(u"^[0-9]+$"_s);
  static const std::set<QString> stopp{u"stück"_s, u"das"_s, u"der"_s,  u"die"_s,  u"mit"_s,  u"pro"_s,
                                       u"stk"_s,   u"und"_s, u"pack"_s, u"gramm"_s, u"liter"_s};
  std::set<QString> menge;
  auto treffer = wort.globalMatch(texte::falten(text));
  while (treffer.hasNext()) {
    const QString w = treffer.next().captured(0);
    if (stopp.count(w) || ziffern.match(w).hasMatch()) continue;
    menge.insert(w);
  }
  return menge;
}

}  // namespace

// Reports a clear contradiction, not mere difference. An empty value on either side, or a kind
// that does not identify a product, gives false.
bool identitaet_widerspricht(const QString& art, const QString& gespeichert, const QString& gelesen) {
  if (texte::ist_leer(gespeichert) || texte::ist_leer(gelesen)) return false;
  if (art == u"nummer"_s) {
    const QString a = nur_zeichen(gespeichert), b = nur_zeichen(gelesen);
    // Codes with fewer than three characters left after cleaning are too weak as evidence and do
    // not contradict anything.
    return a.size() >= 3 && b.size() >= 3 && a != b;
  }
  if (art == u"bezeichnung"_s) {
    const std::set<QString> a = wortmenge(gespeichert), b = wortmenge(gelesen);
    // Titles contradict when they share no word at all, and that is judged only if both have at
    // least two telling words. One common word is enough to accept a reworded title.
    if (a.size() < 2 || b.size() < 2) return false;
    return std::none_of(a.begin(), a.end(), [&b](const QString& w) { return b.count(w) > 0; });
  }
  return false;
}

// Measures how closely a variant resembles the fields already stored with the article. Stored
// names A, B, C against A, B with one shared selector give 5 * 2 + 2 * 1 - 2 * 1 = 10, or 40 if
// the article already bears the variant's name. Without stored fields the result is 0, even for
// the same name.
int form_punkte(const std::vector<Formfeld>& formbasis, const QString& vorlage_name, const Variante& variante) {
  if (formbasis.empty()) return 0;
  std::set<QString> n, s, n2, s2;
  for (const Formfeld& f : formbasis) {
    n.insert(f.name);
    if (!texte::ist_leer(f.selektor)) s.insert(f.selektor);
  }
  for (const Feld& f : variante.felder) {
    // _pruefen leaves image fields out of the stored side too; counting them here would distort
    // the difference in field numbers.
    if (db::ist_produktbild_feld(f)) continue;
    n2.insert(f.name);
    if (!texte::ist_leer(f.selektor)) s2.insert(f.selektor);
  }
  auto schnitt = [](const std::set<QString>& a, const std::set<QString>& b) {
    return int(std::count_if(a.begin(), a.end(), [&b](const QString& x) { return b.count(x) > 0; }));
  };
  int punkte = 5 * schnitt(n, n2) + 2 * schnitt(s, s2) - 2 * std::abs(int(n.size()) - int(n2.size()));
  if (!vorlage_name.isEmpty() && vorlage_name == variante.name) punkte += 30;
  return punkte;
}

// Says how many milliseconds before the configured wait the first read may start. A wait of 2000
// gives 750, 900 gives 400, and 500 or less gives 0. It needs both discovery and known variants.
int vorsprung(int warte_ms, bool entdecken, bool mit_varianten) {
  if (!entdecken || !mit_varianten) return 0;
  return std::min(750, std::max(0, warte_ms - 500));
}

// Turns a hit into a finite price or nothing. Hits from structured data, known by their source or
// by a selector starting with '@', are marked as such for the price parser.
std::optional<double> zahl(const std::optional<Fund>& fund) {
  if (!fund) return std::nullopt;
  const bool strukturiert = fund->quelle == u"daten"_s || fund->selektor.startsWith(u'@');
  const price_parse::Preisfund p = price_parse::find_verified_price(fund->text, fund->selektor, strukturiert);
  if (!p.betrag || !std::isfinite(*p.betrag)) return std::nullopt;
  return p.betrag;
}

}  // namespace vorlagenlauf

using namespace vorlagenlauf;

// ---- the run ----------------------------------------------------------------------------------

Vorlagenlauf::Vorlagenlauf(Datenbank& datenbank, const QString& domain_, std::vector<Zeile> artikel_liste,
                           std::vector<Variante> varianten_, int warte_ms, int timeout_s, int pause_ms,
                           int nachfassen_ms, bool entdecken_, QObject* parent)
    : QObject(parent),
      db(datenbank),
      domain(domain_),
      artikel(std::move(artikel_liste)),
      varianten(std::move(varianten_)),
      entdecken(entdecken_),
      _warte_ms(std::clamp(warte_ms, 0, MAX_ZEIT_MS)),
      _timeout_ms(std::clamp(timeout_s, 5, MAX_TIMEOUT_S) * 1000),
      _pause_ms(std::clamp(pause_ms, 0, MAX_ZEIT_MS)),
      _nachfassen_ms(std::clamp(nachfassen_ms, 0, MAX_ZEIT_MS)) {
  _vorpruefung_vorsprung = vorsprung(_warte_ms, entdecken, !varianten.empty());
  // The cap spans the whole article, from load to decision, so it adds up all phases and a
  // reserve. The sum is formed in 64 bits and limited before it goes back into an int.
  const qint64 kappe = qint64(_timeout_ms) + _warte_ms + _nachfassen_ms + KAPPE_RESERVE_MS;
  _kappe_ms = int(std::min<qint64>(kappe, INT_MAX));
  _erkennen_skript = webjs::PICKER_JS() + u"\n"_s + webjs::erkennen_js();

  // Every timer fires once per start, so each phase has to start its own follow-up.
  for (QTimer* t : {&_timeout, &_wartetakt, &_nachfasstakt, &_kappe, &_pause, &_erkennungstakt}) t->setSingleShot(true);
  // Each timer handler runs inside _sicher, because an exception must not escape into the Qt event
  // loop.
  connect(&_timeout, &QTimer::timeout, this, [this] { _sicher([this] { _zeitueberschreitung(); }); });
  connect(&_wartetakt, &QTimer::timeout, this, [this] { _sicher([this] { _pruefen(); }); });
  connect(&_nachfasstakt, &QTimer::timeout, this, [this] { _sicher([this] { _lesen(); }); });
  connect(&_kappe, &QTimer::timeout, this, [this] { _sicher([this] { _kappe_erreicht(); }); });
  connect(&_pause, &QTimer::timeout, this, [this] { _sicher([this] { _naechster(); }); });
  connect(&_erkennungstakt, &QTimer::timeout, this, [this] { _sicher([this] { _automatisch_suchen(); }); });
}

// Both flags are set before anything is torn down, so a callback arriving in between returns at
// its first check.
Vorlagenlauf::~Vorlagenlauf() {
  abgebrochen = true;
  _beendet = true;
  _zeitgeber_stoppen();
  _pause.stop();
  // Views before their pages, pages here rather than among the children, so no signal of a
  // page reaches a half-destroyed run.
  for (auto& [name, s] : _seiten) {
    s.ansicht.reset();
    if (s.seite) {
      disconnect(s.seite, nullptr, this, nullptr);
      delete s.seite.data();
    }
  }
  _seiten.clear();
}

// Runs one step of the run and turns an exception into a finding for the current article, so that
// one failed write does not end the whole list.
template <typename F>
void Vorlagenlauf::_sicher(F&& arbeit) {
  try {
    arbeit();
  } catch (const std::exception& fehler) {
    // The article's writes are one transaction: none of them stays.
    try {
      // A failing rollback is swallowed, because the first error is the one to be reported.
      db.con.rollback();
    } catch (...) {
    }
    // The corrections belong to a save that has just been undone and must not reach earlier
    // findings.
    _korrekturen.clear();
    // In the pause state the article already has its finding; closing it again would record it
    // twice and skip the next one.
    if (abgebrochen || _beendet || _zustand == Zustand::pause || _zustand == Zustand::ende ||
        index >= int(artikel.size()))
      return;
    const auto* dbfehler = dynamic_cast<const DbFehler*>(&fehler);
    const QString text = dbfehler ? dbfehler->meldung() : QString::fromUtf8(fehler.what());
    _abschliessen(QString(), t(u"Speichern fehlgeschlagen: "_s) + text);
  }
}

// Gives null both for a profile without an entry and for a page that has been deleted meanwhile.
QWebEnginePage* Vorlagenlauf::seite_von(const QString& profil) const {
  const auto it = _seiten.find(profil);
  return it == _seiten.end() ? nullptr : it->second.seite.data();
}

qint64 Vorlagenlauf::_aktuelle_id() const { return Datenbank::_wert(_aktuell(), u"id"_s, qint64(0)).ganz().value_or(0); }

QString Vorlagenlauf::_aktuelle_nummer() const { return spalte(_aktuell(), u"eigene_nummer"_s); }

// Works once. With no articles, or with neither variants nor discovery, the run ends at once and
// still emits fertig, so callers get their result on every path.
void Vorlagenlauf::starten() {
  if (_gestartet || _beendet) return;
  _gestartet = true;
  if (artikel.empty() || (varianten.empty() && !entdecken)) {
    _beenden();
    return;
  }
  _sicher([this] { _naechster(); });
}

// The flag is set and _schritt raised before the pages are stopped, so load reports and script
// answers caused by the stop are ignored. The findings gathered so far are still delivered through
// _beenden.
void Vorlagenlauf::abbrechen() {
  if (_beendet) return;
  abgebrochen = true;
  ++_schritt;
  _zeitgeber_stoppen();
  _pause.stop();
  for (auto& [name, s] : _seiten)
    if (s.seite) s.seite->triggerAction(QWebEnginePage::Stop);
  _beenden();
}

// _pause is left out on purpose of this list: it belongs to the time between articles, and the
// callers that end the run stop it themselves.
void Vorlagenlauf::_zeitgeber_stoppen() {
  for (QTimer* t : {&_timeout, &_wartetakt, &_nachfasstakt, &_kappe, &_erkennungstakt}) t->stop();
}

void Vorlagenlauf::_aufraeumen() {
  _zeitgeber_stoppen();
  _pause.stop();
  seite = nullptr;
  for (auto& [name, s] : _seiten) {
    if (s.ansicht) s.ansicht->hide();
    s.ansicht.reset();
    if (s.seite) {
      // Deletion is deferred, so the page lives on for a while; without the disconnect its stop
      // could still call back into the run.
      disconnect(s.seite, nullptr, this, nullptr);
      s.seite->triggerAction(QWebEnginePage::Stop);
      // Later, not now: the end may come from inside one of the page's own signals.
      s.seite->deleteLater();
    }
  }
  _seiten.clear();
}

// Keeps one page and view per profile and reuses them for later articles. An entry whose page has
// died is dropped and rebuilt. Null means that no page could be created.
Vorlagenlauf::Seite* Vorlagenlauf::_seite_fuer(const QString& profil) {
  const auto it = _seiten.find(profil);
  if (it != _seiten.end() && it->second.seite) return &it->second;
  if (it != _seiten.end()) _seiten.erase(it);
  QWebEnginePage* neu = browser::neue_seite(this, profil);
  if (!neu) return nullptr;
  Seite s;
  s.seite = neu;
  s.ansicht = std::make_unique<QWebEngineView>();
  browser::leseansicht_einrichten(*s.ansicht);
  s.ansicht->setPage(neu);
  // The handler holds a guarded pointer, so a page deleted meanwhile arrives as null in
  // _laden_bericht and is ignored.
  const QPointer<QWebEnginePage> zeiger(neu);
  connect(neu, &QWebEnginePage::loadingChanged, this, [this, zeiger](const QWebEngineLoadingInfo& info) {
    _sicher([&] { _laden_bericht(zeiger, info); });
  });
  return &_seiten.insert_or_assign(profil, std::move(s)).first->second;
}

// Runs a script and passes its text to the given method. A missing page, a result that is no
// string and one above MAX_ERGEBNIS all arrive as an empty string, so every answer method must
// cope with empty input.
void Vorlagenlauf::_skript(const QString& js, void (Vorlagenlauf::*antwort)(const QString&)) {
  const quint64 schritt = ++_schritt;
  if (!seite) {
    (this->*antwort)(QString());
    return;
  }
  const QPointer<Vorlagenlauf> selbst(this);
  seite->runJavaScript(js, quint32(webjs::welt()), [selbst, schritt, antwort](const QVariant& wert) {
    // An answer counts only while its step is current. If the cap closes the article while the
    // script is running, _abschliessen raises _schritt and the late answer is dropped instead of
    // landing in the next article.
    if (!selbst || selbst->abgebrochen || selbst->_beendet || selbst->_schritt != schritt) return;
    const QString text = wert.typeId() == QMetaType::QString ? wert.toString() : QString();
    Vorlagenlauf* lauf = selbst.data();
    lauf->_sicher([&] { (lauf->*antwort)(text.size() > runner::MAX_ERGEBNIS ? QString() : text); });
  });
}

// Runs without a callback and leaves _schritt alone, so it does not invalidate an answer that is
// still awaited.
void Vorlagenlauf::_anstupsen(double anteil, int zurueck_ms) {
  if (!seite) return;
  static const QString vorlage = webjs::skript(u"vorlage_anstupsen"_s);
  seite->runJavaScript(webjs::fuellen(vorlage, {{u"__ANTEIL__"_s, anteil}, {u"__ZURUECK__"_s, zurueck_ms}}),
                       quint32(webjs::welt()));
}

// ---- opening and loading ---------------------------------------------------------------------

void Vorlagenlauf::_naechster() {
  if (abgebrochen || _beendet) return;
  ++_schritt;
  _zustand = Zustand::bereit;
  seite = nullptr;
  const int n = int(artikel.size());
  if (index >= n) {
    _beenden();
    return;
  }
  // A receiver of the signal may abort or delete the run; the guard has to be tested before any
  // member is touched again.
  const QPointer<Vorlagenlauf> selbst(this);
  emit fortschritt(index, n,
                   t(u"{nummer} wird geprüft ({i} von {n}) …"_s)
                       .replace(u"{i}"_s, QString::number(index + 1))
                       .replace(u"{n}"_s, QString::number(n))
                       .replace(u"{nummer}"_s, _aktuelle_nummer()));
  if (!selbst || abgebrochen || _beendet) return;

  const QString url = texte::trimmen(spalte(_aktuell(), u"url"_s));
  if (url.isEmpty()) {
    _abschliessen(QString(), t(u"keine Adresse hinterlegt"_s));
    return;
  }
  // Only absolute http(s) addresses with a host are loaded.
  const QUrl ziel(runner::adresse(url), QUrl::StrictMode);
  const QString schema = ziel.scheme().toLower();
  if (!ziel.isValid() || ziel.host().isEmpty() || (schema != u"http"_s && schema != u"https"_s)) {
    _abschliessen(QString(), t(runner::NICHT_ERREICHBAR));
    return;
  }
  Seite* s = _seite_fuer(Datenbank::profil_von(_aktuell()));
  if (!s || !s->seite) {
    _abschliessen(QString(), t(runner::NICHT_ERREICHBAR));
    return;
  }
  seite = s->seite;
  _zustand = Zustand::laden;
  _ladestart_gesehen = false;
  _ziel = ziel;
  // _timeout covers loading and stops in _geladen, while _kappe keeps running until the article is
  // closed.
  _timeout.start(_timeout_ms);
  _kappe.start(_kappe_ms);
  // Only the fragment differs from the page's document: the engine would stay in that
  // document and report no load, so the page goes by an empty document first.
  const QUrl jetzt = seite->url();
  // If the page shows /a#x and /a#y comes next, both are equal without their fragment and the
  // detour is taken. The same holds when an article repeats the identical address with a fragment.
  _ueber_leer = ziel.hasFragment() && jetzt.isValid() &&
                jetzt.adjusted(QUrl::RemoveFragment) == ziel.adjusted(QUrl::RemoveFragment);
  seite->load(_ueber_leer ? QUrl(u"about:blank"_s) : ziel);
}

// Reports of pages from other profiles are dropped by comparing with seite. While waiting, a page
// that navigates again passes through here once more, and its successful end restarts the wait.
void Vorlagenlauf::_laden_bericht(QWebEnginePage* von, const QWebEngineLoadingInfo& info) {
  if (abgebrochen || _beendet || !von || von != seite) return;
  // Once reading has begun, the page's own reloads no longer restart the article.
  if (_zustand != Zustand::laden && _zustand != Zustand::warten) return;
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
    _ladestart_gesehen = true;
    return;
  }
  // Only a navigation started after this article's load counts: a stopped earlier one
  // reports its end only after the next was asked for.
  if (!_ladestart_gesehen) return;
  // The seen start is used up, so each end needs a start of its own. After the empty document this
  // makes the real load wait for its own start signal.
  _ladestart_gesehen = false;
  if (_ueber_leer) {
    _ueber_leer = false;
    // The outcome of the empty document is not looked at. The load timer keeps running, so the
    // detour and the real load share one time limit.
    seite->load(_ziel);
    return;
  }
  _geladen(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
}

void Vorlagenlauf::_geladen(bool erfolg) {
  if (abgebrochen || _beendet || index >= int(artikel.size())) return;
  _timeout.stop();
  if (!erfolg) {
    _abschliessen(QString(), t(runner::NICHT_ERREICHBAR));
    return;
  }
  ++_schritt;
  _zustand = Zustand::warten;
  // The first read comes earlier by the head start: a wait of 2000 ms with 750 ms ahead fires
  // after 1250 ms.
  _wartetakt.start(std::max(0, _warte_ms - _vorpruefung_vorsprung));
}

void Vorlagenlauf::_zeitueberschreitung() {
  if (abgebrochen || _beendet || _zustand != Zustand::laden) return;
  if (seite) seite->triggerAction(QWebEnginePage::Stop);
  _abschliessen(QString(), t(runner::ZEITUEBERSCHREITUNG));
}

// Last resort for an article that hangs in any phase. If a read has already come back, its values
// are still judged, but without starting a search; otherwise the article closes as timed out.
void Vorlagenlauf::_kappe_erreicht() {
  if (abgebrochen || _beendet || index >= int(artikel.size())) return;
  if (_zustand == Zustand::pause || _zustand == Zustand::ende || _zustand == Zustand::bereit) return;
  if (seite) seite->triggerAction(QWebEnginePage::Stop);
  if (_zustand == Zustand::lesen && _gelesen_einmal) {
    _entscheiden(_bewerten(), true);
    return;
  }
  _abschliessen(QString(), t(runner::ZEITUEBERSCHREITUNG));
}

// ---- reading ---------------------------------------------------------------------------------

void Vorlagenlauf::_pruefen() {
  if (abgebrochen || _beendet || index >= int(artikel.size()) || !seite) return;
  _zustand = Zustand::lesen;
  // All state from reading belongs to one article. Anything left over would let values of the
  // previous page count for this one, since the keys are the same.
  _bestes.clear();
  _treffer.clear();
  _runde = 0;
  _gnadenrunden = 0;
  _auto_runde = 0;
  _auto_laeuft = false;
  _auto_versucht = false;
  _gelesen_einmal = false;
  _korrekturen.clear();
  _formbasis.clear();
  for (const Zeile& zeile : db.felder(_aktuelle_id())) {
    const Feld feld = Feld::aus_zeile(zeile);
    if (db::ist_produktbild_feld(feld)) continue;
    // The stored fields and their last values are taken now, because _entscheiden replaces them
    // later; the conflict check and the form score compare against this snapshot.
    _formbasis.push_back(Formfeld{feld.name, feld.selektor, feld.ist_preis, spalte(zeile, u"letzter_wert"_s)});
  }
  // The follow-up budget is measured from here, so time spent loading and waiting does not reduce
  // it.
  _uhr.restart();
  if (entdecken && varianten.empty()) {
    _automatisch_suchen();
    return;
  }
  _lesen();
}

// Paths collected during the run under the same kind of field are tried after the field's own
// fallbacks, so stored knowledge keeps priority.
QStringList Vorlagenlauf::_fallbacks_mit_sitzungswegen(const Feld& feld) const {
  QStringList liste = fallbacks(feld);
  const auto it = _sitzungswege.find(feldart(feld));
  if (it != _sitzungswege.end())
    for (const QString& weg : it->second)
      if (!weg.isEmpty() && !liste.contains(weg)) liste << weg;
  return liste;
}

// Collects the fields of all variants into one script, so they are read from the same state of the
// page and can be compared fairly.
void Vorlagenlauf::_lesen() {
  if (abgebrochen || _beendet || index >= int(artikel.size())) return;
  _zustand = Zustand::lesen;
  std::vector<json> auftrag;
  for (int v = 0; v < int(varianten.size()); ++v) {
    const Feldsatz& felder = varianten[std::size_t(v)].felder;
    for (int f = 0; f < int(felder.size()); ++f) {
      const Feld& feld = felder[std::size_t(f)];
      const QStringList alt = _fallbacks_mit_sitzungswegen(feld);
      json liste = json::array();
      for (const QString& weg : alt) liste.push_back(texte::nach_utf8(weg));
      auftrag.push_back(json{{"id", texte::nach_utf8(schluessel(v, f))},
                             {"name", texte::nach_utf8(feld.name)},
                             {"ist_preis", feld.ist_preis},
                             {"selektor", texte::nach_utf8(feld.selektor)},
                             {"selektor_alt", alt.isEmpty() ? std::string() : texte::nach_utf8(jsontext::kompakt(liste))}});
    }
  }
  QString js;
  try {
    js = webjs::extract_many_js(auftrag);
  } catch (const std::invalid_argument&) {
    // A job that cannot be turned into a script counts as an empty read; the usual rounds and
    // limits then decide what happens.
    js.clear();
  }
  if (js.isEmpty() || !seite) {
    _gelesen(QString());
    return;
  }
  _skript(js, &Vorlagenlauf::_gelesen);
}

// Merges the rounds instead of replacing them: a text once read survives a later round in which
// its element is missing.
void Vorlagenlauf::_gelesen(const QString& rohdaten) {
  if (abgebrochen || _beendet || index >= int(artikel.size()) || _zustand != Zustand::lesen) return;
  const webjs::Leseergebnis gelesen = webjs::Leseergebnis::aus_text(rohdaten);
  for (const webjs::Rohtreffer& treffer : gelesen.treffer) {
    if (!treffer.id.is_string()) continue;
    const QString key = texte::aus_utf8(treffer.id.get<std::string>());
    // This creates the entry even for a failed hit; an empty text there is treated like a missing
    // one when scoring.
    QString& bisher = _bestes[key];
    if (!treffer.ok) continue;
    // The longer text wins, as content may still be filling in: "Kabel" gives way to "Kabel rot 5
    // m". At equal length the earlier hit stays, and text and hit are replaced together so that
    // they match.
    if (texte::laenge(treffer.text) > texte::laenge(bisher)) {
      bisher = treffer.text;
      _treffer[key] = treffer;
    }
  }
  _gelesen_einmal = true;
  _weiter_oder_entscheiden(_bewerten());
}

std::optional<Fund> Vorlagenlauf::_treffer_fund(const QString& key) const {
  const auto it = _treffer.find(key);
  if (it == _treffer.end()) return std::nullopt;
  return Fund{it->second.selektor, {}, it->second.text, it->second.quelle};
}

// Compares with the stored field of the same name and, failing that, with the first one of the
// same kind, since variants may name the field differently. Without a counterpart there is no
// conflict.
bool Vorlagenlauf::_identitaetskonflikt(const Feld& feld, const QString& gelesen) const {
  const QString art = feldart(feld);
  if (!ist_identitaetsart(art)) return false;
  const Formfeld* vergleich = nullptr;
  for (const Formfeld& f : _formbasis)
    if (f.name == feld.name) {
      vergleich = &f;
      break;
    }
  if (!vergleich)
    for (const Formfeld& f : _formbasis)
      if (feldart(f.name, f.ist_preis) == art) {
        vergleich = &f;
        break;
      }
  return vergleich && identitaet_widerspricht(art, vergleich->letzter_wert, gelesen);
}

int Vorlagenlauf::_form_score(const Variante& variante) const {
  return form_punkte(_formbasis, spalte(_aktuell(), u"vorlage_name"_s), variante);
}

// Scores one variant from the texts collected so far and changes nothing, so it can be repeated
// after each round.
Vorlagenlauf::Wertung Vorlagenlauf::_bewerten(int nummer) const {
  const Variante& variante = varianten[std::size_t(nummer)];
  Wertung w;
  w.nummer = nummer;
  w.name = variante.name;
  w.art = variante.art.isEmpty() ? u"unbekannt"_s : variante.art;
  std::set<QString> identitaet;
  for (int f = 0; f < int(variante.felder.size()); ++f) {
    const Feld& feld = variante.felder[std::size_t(f)];
    if (db::ist_produktbild_feld(feld)) continue;
    ++w.felder;
    if (feld.ist_preis) ++w.preisfelder;
    const QString key = schluessel(nummer, f);
    const auto best = _bestes.find(key);
    const QString text = best == _bestes.end() ? QString() : best->second;
    if (texte::ist_leer(text)) {
      w.fehlend << sprache::feldname(feld.name);
      continue;
    }
    ++w.texte;
    if (feld.ist_preis) {
      // Text without a usable number earns its own score but stays listed as missing. With one
      // such price and two texts read, texte is 3, gelesen is 2 and preis_ok is false.
      if (!zahl(_treffer_fund(key))) {
        w.punkte += PUNKTE_TEXT_OHNE_ZAHL;
        w.fehlend << t(u"{name} (keine Zahl)"_s).replace(u"{name}"_s, sprache::feldname(feld.name));
        continue;
      }
      w.punkte += PUNKTE_PREIS;
      ++w.preise;
      ++w.gelesen;
      continue;
    }
    w.punkte += PUNKTE_TEXT;
    ++w.gelesen;
    const QString art = feldart(feld);
    if (!ist_identitaetsart(art)) continue;
    // The points of the field stay; the conflict count alone is what shuts the variant out in
    // _entscheiden.
    if (_identitaetskonflikt(feld, text)) {
      ++w.identitaetskonflikte;
      w.fehlend << t(u"{name} (abweichendes Produkt)"_s).replace(u"{name}"_s, sprache::feldname(feld.name));
    } else {
      // The set counts kinds, not fields, so two number fields count once and the value is at most
      // 2. A field with nothing stored to compare counts as well.
      identitaet.insert(art);
    }
  }
  // A variant that defines no price field is not held back for lacking a price.
  w.preis_ok = w.preise > 0 || w.preisfelder == 0;
  w.vollstaendig = w.felder > 0 && w.fehlend.isEmpty();
  w.identitaet = int(identitaet.size());
  w.form = _form_score(variante);
  return w;
}

std::vector<Vorlagenlauf::Wertung> Vorlagenlauf::_bewerten() const {
  std::vector<Wertung> alle;
  for (int v = 0; v < int(varianten.size()); ++v) alle.push_back(_bewerten(v));
  return alle;
}

namespace {

bool hat_staffelfeld(const Variante& variante) {
  return std::any_of(variante.felder.begin(), variante.felder.end(),
                     [](const Feld& f) { return feldart(f) == u"staffel"_s; });
}

}  // namespace

void Vorlagenlauf::_weiter_oder_entscheiden(const std::vector<Wertung>& wertungen) {
  const qint64 rest = qint64(_nachfassen_ms) - _uhr.elapsed();
  // Reading is settled when every variant is either complete or has found no text at all; a
  // half-filled one gives reason to wait.
  bool entschieden = std::all_of(wertungen.begin(), wertungen.end(),
                                 [](const Wertung& w) { return w.vollstaendig || w.texte == 0; });
  // With one variant complete, others may still catch up, but the third such read forces the
  // decision.
  if (std::any_of(wertungen.begin(), wertungen.end(), [](const Wertung& w) { return w.vollstaendig; }))
    ++_gnadenrunden;
  bool titel = false, nummer = false;
  for (int v = 0; v < int(varianten.size()); ++v) {
    const Feldsatz& felder = varianten[std::size_t(v)].felder;
    for (int f = 0; f < int(felder.size()); ++f) {
      const auto best = _bestes.find(schluessel(v, f));
      if (best == _bestes.end() || texte::ist_leer(best->second)) continue;
      const QString art = feldart(felder[std::size_t(f)]);
      titel = titel || art == u"bezeichnung"_s;
      nummer = nummer || art == u"nummer"_s;
    }
  }
  const bool produkt_sicher = titel && nummer;
  // Once title and number have been read, by whichever variant, the second read may decide;
  // otherwise the fourth does.
  bool frueh_sinnvoll = (produkt_sicher && _runde >= 1) || _runde >= 3;
  const bool vorzeitig = entdecken && _runde == 0 && _vorpruefung_vorsprung > 0;
  const bool staffel_sicher = std::any_of(wertungen.begin(), wertungen.end(), [this](const Wertung& w) {
    return w.vollstaendig && w.preise >= 1 &&
           (w.art == u"staffel"_s || hat_staffelfeld(varianten[std::size_t(w.nummer)]));
  });
  // The first read ran ahead of the configured wait, so the page may be unfinished. Then only a
  // complete tier variant with a price, or an exhausted budget, may decide.
  if (vorzeitig && !staffel_sicher) entschieden = frueh_sinnvoll = false;
  if (entschieden || _gnadenrunden > 2 || frueh_sinnvoll || staffel_sicher || rest <= 0) {
    _entscheiden(wertungen);
    return;
  }
  ++_runde;
  _anstupsen(0.6, 60);
  // The gaps grow with the rounds: 750, 1100, then 1450 ms.
  qint64 abstand = std::min(400 + 350 * _runde, 1500);
  // After an early read the next one comes no later than the head start, which is about when the
  // configured wait would have ended.
  if (vorzeitig) abstand = std::min<qint64>(abstand, _vorpruefung_vorsprung);
  // The next read should not overshoot the budget, yet leaves the page at least 50 ms: a rest of
  // 300 limits the gap to 300, a rest of 20 gives 50.
  abstand = std::min(abstand, std::max<qint64>(50, rest));
  _nachfasstakt.start(int(abstand));
}

// Chooses among variants that read something, have their price and show no conflicting product.
// With ohne_erkennung the time is used up, so a failure closes the article instead of starting a
// search.
void Vorlagenlauf::_entscheiden(const std::vector<Wertung>& wertungen, bool ohne_erkennung) {
  std::vector<Wertung> brauchbar;
  for (const Wertung& w : wertungen)
    if (w.gelesen >= 1 && w.preis_ok && w.identitaetskonflikte == 0) brauchbar.push_back(w);
  auto ohne_ergebnis = [&] {
    if (ohne_erkennung)
      _abschliessen(QString(), t(runner::ZEITUEBERSCHREITUNG));
    else
      _automatisch_suchen();
  };
  if (brauchbar.empty()) {
    ohne_ergebnis();
    return;
  }
  // Of variants equal in all five the earlier in the list stays first.
  std::stable_sort(brauchbar.begin(), brauchbar.end(), [](const Wertung& a, const Wertung& b) {
    return std::make_tuple(a.punkte, a.vollstaendig, a.identitaet, a.form, a.felder) >
           std::make_tuple(b.punkte, b.vollstaendig, b.identitaet, b.form, b.felder);
  });
  const Wertung& beste = brauchbar.front();
  if (entdecken && !_auto_versucht) {
    const bool gleichauf = brauchbar.size() > 1 && brauchbar[1].punkte == beste.punkte &&
                           brauchbar[1].identitaet == beste.identitaet && brauchbar[1].form == beste.form;
    // Before a search has been tried, a known variant must prove itself. One price and one
    // identity kind suffice if it is complete; if incomplete it needs both kinds. A tie with the
    // runner-up in points, identity and form also leads to the search.
    const bool sicher = beste.preise >= 1 && beste.identitaet >= 1 && (beste.vollstaendig || beste.identitaet >= 2) &&
                        !gleichauf;
    if (!sicher) {
      ohne_ergebnis();
      return;
    }
    ++_bekannte_treffer;
  }

  const Variante& variante = varianten[std::size_t(beste.nummer)];
  // The fields are copied because the adjusted selectors are meant for this article; the variant
  // in the list stays as it is for the next ones.
  Feldsatz kopien = variante.felder;
  for (int f = 0; f < int(kopien.size()); ++f) {
    Feld& feld = kopien[std::size_t(f)];
    if (!feld.ist_preis) continue;
    const std::optional<Fund> treffer = _treffer_fund(schluessel(beste.nummer, f));
    // Only a price that was found by another path than the stored one is rewritten; the working
    // path moves to the front.
    if (!treffer || !zahl(treffer) || treffer->selektor.isEmpty() || treffer->selektor == feld.selektor) continue;
    const QStringList wege = ausweichwege(feld, *treffer);
    if (wege.isEmpty()) continue;
    feld.selektor = wege.front();
    feld.selektor_alt = wege.mid(1);
  }
  const qint64 id = _aktuelle_id();
  // These writes wait for the commit in _abschliessen, so an exception before it lets _sicher undo
  // them together.
  db.felder_ersetzen(id, kopien, false);
  db.artikel_variante_merken(id, variante.name, true, false);
  const QString lernen = _aus_exaktem_treffer_lernen(beste.nummer);
  QString grund = beste.vollstaendig
                      ? t(u"alle {n} Felder gelesen"_s).replace(u"{n}"_s, QString::number(beste.felder))
                      : t(u"{gelesen} von {n} Feldern gelesen, offen: {offen}"_s)
                            .replace(u"{gelesen}"_s, QString::number(beste.gelesen))
                            .replace(u"{n}"_s, QString::number(beste.felder))
                            .replace(u"{offen}"_s, beste.fehlend.mid(0, 3).join(u", "_s));
  if (!lernen.isEmpty()) grund += u"; "_s + lernen;
  _abschliessen(variante.name, grund, beste.vollstaendig, false, true, false, !lernen.isEmpty());
}

// ---- closing and ending ----------------------------------------------------------------------

void Vorlagenlauf::_abschliessen(const QString& variantenname, const QString& grund_, bool vollstaendig,
                                 bool automatisch, bool weiter, bool preis_fehlt, bool gelernt, bool vorgemerkt) {
  // Every article ends here, whether matched or not. Stopping the timers and raising _schritt
  // first keeps late events from closing the same article again.
  _zeitgeber_stoppen();
  ++_schritt;
  _zustand = Zustand::pause;
  QString name = variantenname;
  QString grund = grund_;
  const qint64 id = _aktuelle_id();
  try {
    // Without a variant the source shows among the open ones again; its fields stay.
    if (name.isEmpty()) db.artikel_variante_offen_markieren(id, false);
    db.con.commit();
  } catch (const std::exception& fehler) {
    try {
      db.con.rollback();
    } catch (...) {
    }
    const auto* dbfehler = dynamic_cast<const DbFehler*>(&fehler);
    grund = t(u"Speichern fehlgeschlagen: "_s) + (dbfehler ? dbfehler->meldung() : QString::fromUtf8(fehler.what()));
    // After a failed commit nothing was stored, so the finding must not claim a variant or any of
    // the other marks.
    name.clear();
    vollstaendig = automatisch = preis_fehlt = gelernt = vorgemerkt = false;
    _korrekturen.clear();
  }

  // Earlier articles of a layout just saved now bear its name.
  std::vector<Artikelbefund> korrigiert;
  // The stored findings are changed in place, while the marked copies are only emitted. Receivers
  // can thus update their display, and the number of checked articles stays right.
  for (const auto& [stelle, neuer_name] : _korrekturen) {
    if (stelle >= ergebnisse.size()) continue;
    Artikelbefund& alt = ergebnisse[stelle];
    alt.variante = neuer_name;
    alt.vorgemerkt = false;
    alt.gelernt = true;
    alt.grund = t(u"neues Seitenlayout bestätigt und als „{name}“ gespeichert"_s).replace(u"{name}"_s, neuer_name);
    Artikelbefund kopie = alt;
    kopie.korrektur = true;
    korrigiert.push_back(std::move(kopie));
  }
  _korrekturen.clear();

  Artikelbefund befund;
  befund.artikel_id = id;
  befund.nummer = _aktuelle_nummer();
  befund.bezeichnung = spalte(_aktuell(), u"bezeichnung"_s);
  befund.url = spalte(_aktuell(), u"url"_s);
  befund.variante = name;
  befund.vollstaendig = vollstaendig;
  befund.automatisch = automatisch;
  befund.preis_fehlt = preis_fehlt;
  befund.gelernt = gelernt;
  befund.vorgemerkt = vorgemerkt;
  befund.grund = grund;
  befund.anmeldung = _anmeldewand;
  // The count means consecutive articles, so the first one without a login wall resets it; the
  // flag itself is cleared for the next article.
  if (!_anmeldewand) _anmeldung_in_folge = 0;
  _anmeldewand = false;
  ergebnisse.push_back(befund);

  const QPointer<Vorlagenlauf> selbst(this);
  // Corrections go out before the article's own finding. Each emit may end in an abort or
  // deletion, so the run is checked after every one.
  for (const Artikelbefund& k : korrigiert) {
    emit artikel_fertig(k);
    if (!selbst || abgebrochen || _beendet) return;
  }
  emit artikel_fertig(befund);
  if (!selbst || abgebrochen || _beendet) return;
  // The index moves on after artikel_fertig, so during that signal the current article is still
  // the one reported.
  ++index;
  const int n = int(artikel.size());
  emit fortschritt(index, n,
                   t(u"{i} von {n} geprüft"_s).replace(u"{i}"_s, QString::number(index)).replace(u"{n}"_s, QString::number(n)));
  if (!selbst || abgebrochen || _beendet) return;
  // The next article starts from the timer even with a pause of 0, so a long list of articles
  // without an address does not nest call upon call.
  if (weiter && index < n)
    _pause.start(_pause_ms);
  else
    _beenden();
}

// Ends the run exactly once, whether finished, aborted or without work; later calls return at the
// first check.
void Vorlagenlauf::_beenden() {
  if (_beendet) return;
  _beendet = true;
  _gestartet = true;
  _zustand = Zustand::ende;
  ++_schritt;
  // Pages and timers go before fertig is emitted, so nothing is still loading when the receiver
  // takes over.
  _aufraeumen();

  Laufbilanz bilanz;
  bilanz.domain = domain;
  bilanz.geprueft = int(ergebnisse.size());
  for (const Artikelbefund& b : ergebnisse) {
    if (b.anmeldung && !b.korrektur) {
      ++bilanz.anmeldung;
      bilanz.anmeldung_grund = b.grund;
    }
    // Noted articles count before the check for a variant, because they may not bear a name yet.
    if (b.vorgemerkt) ++bilanz.vorgemerkt;
    if (b.variante.isEmpty()) continue;
    ++bilanz.zugeordnet;
    ++bilanz.je_variante[b.variante];
    if (b.automatisch) ++bilanz.automatisch;
    if (b.preis_fehlt) ++bilanz.layout_ohne_preis;
  }
  // Ten checked and seven assigned leave three. Articles not reached after an abort are missing
  // from both numbers and do not count as misses.
  bilanz.ohne_treffer = bilanz.geprueft - bilanz.zugeordnet;
  bilanz.vorlagen_optimiert = _optimierte_vorlagen;
  bilanz.vorlagen_optimiert.sort();
  bilanz.vorlagen_neu = _neue_vorlagen;
  bilanz.bekannte_treffer = _bekannte_treffer;
  bilanz.freie_suchen = _freie_suchen;
  bilanz.abgebrochen = abgebrochen;
  bilanz.blockiert = blockiergrund;
  bilanz.ergebnisse = ergebnisse;
  // The signal is the last step, since a receiver may delete the run in response.
  emit fertig(bilanz);
}

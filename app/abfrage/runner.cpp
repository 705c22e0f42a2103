/*
 * Takes the sources one at a time through a chain of asynchronous steps: load the page, wait, read
 * the fields repeatedly, settle the results, build the evidence, emit, pause. The free functions
 * hold the decisions that need no live page, such as judging a raw find, rating it and timing the
 * next read; the run's callbacks call them. Every source ends through _abschliessen and then
 * _aussenden, which advances _index and starts the pause before the next one. _zustand decides
 * which callbacks still apply, and _schritt outdates script answers. After each signal sent
 * mid-run, the code checks that the run still exists and was not aborted before it touches a
 * member.
 */
#include "runner.h"

#include "browser.h"
#include "jsontext.h"
#include "texte.h"
#include "preisbeleg_aufnahme.h"
#include "price_parse.h"
#include "webjs.h"
#include "webjs_picker.h"

#include <QRegularExpression>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using json = nlohmann::ordered_json;

namespace {

// Upper limit of the page time in seconds. The constructor multiplies it by 1000, and 86,400,000
// still fits an int.
constexpr int MAX_TIMEOUT_S = 86400;

// A column the row does not have reads as an empty text, so callers can treat "absent" and "empty"
// alike.
QString spalte(const Zeile& zeile, const QString& name) { return zeile.hat(name) ? zeile.text(name) : QString(); }

// A run must see the shop's current page: the request asks every cache on the way, the
// profile's own included, for a fresh copy. The profile's cache setting stays as it is for
// the user's own browsing.
void frisch_laden(QWebEnginePage* seite, const QUrl& url) {
  QWebEngineHttpRequest anfrage(url);
  anfrage.setHeader("Cache-Control", "no-cache");
  anfrage.setHeader("Pragma", "no-cache");
  seite->load(anfrage);
}

// 0 stands for a missing column as well as for a column without a number.
qint64 id_von(const Zeile& zeile) { return zeile.hat(u"id"_s) ? zeile.ganz(u"id"_s).value_or(0) : 0; }

bool ist_preisfeld(const Zeile& feld) {
  return feld.hat(u"ist_preis"_s) && feld.ganz(u"ist_preis"_s).value_or(0) != 0;
}

bool ist_bildfeld(const Zeile& feld) { return db::ist_produktbild_feld(Feld::aus_zeile(feld)); }

// The id of a raw entry as a field id; none for text ids and fractions.
std::optional<qint64> feld_id_von(const json& id) {
  if (id.is_number_integer()) return id.get<qint64>();
  if (id.is_number_unsigned() && id.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
    return qint64(id.get<quint64>());
  return std::nullopt;
}

// Cuts each text on its own, so one overlong text does not cost the others their content.
Zusatzeintrag zusatz_aus(const webjs::Rohzusatz& roh) {
  auto kurz = [](const QString& text) { return texte::anfang(text, runner::MAX_ZUSATZ); };
  return Zusatzeintrag{kurz(roh.streichpreis), kurz(roh.aktion_text), kurz(roh.staffel), kurz(roh.staffelpreis),
                       kurz(roh.staffelmenge)};
}

// One entry per field in the order of the work item, carrying only id and status. Used when a
// source ends without a usable read, so receivers still get a complete list.
std::vector<Feldergebnis> alle_mit(const Posten& posten, const QString& status) {
  std::vector<Feldergebnis> liste;
  liste.reserve(posten.felder.size());
  for (const Zeile& feld : posten.felder) {
    Feldergebnis e;
    e.feld_id = id_von(feld);
    e.status = status;
    liste.push_back(std::move(e));
  }
  return liste;
}

}  // namespace

// ---- module functions ----------------------------------------------------------------------

namespace runner {

// Codes outside this table are not lost: umwandeln puts them behind LESEFEHLER as they came.
const std::map<QString, QString>& FEHLERTEXT() {
  static const std::map<QString, QString> tabelle{{u"nicht_gefunden"_s, NICHT_GEFUNDEN},
                                                  {u"kein_selektor"_s, NICHT_EINGERICHTET},
                                                  {u"kein_preis"_s, KEIN_PREIS}};
  return tabelle;
}

// Only an HTTP status of 400 or above is named by number: 410 gives "Seite nicht gefunden (410)",
// 503 gives "Seite antwortet mit Fehler 503". An error of another domain may carry a number too,
// but that is no HTTP status, so the domain is tested first.
QString ladefehler_status(const QWebEngineLoadingInfo& info) {
  if (info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain || info.errorCode() < 400)
    return NICHT_ERREICHBAR;
  const int code = info.errorCode();
  return QString(code == 404 || code == 410 ? SEITE_FEHLT : SEITE_FEHLER).replace(u"{code}"_s, QString::number(code));
}

// Splits each template around "{code}" (6 characters) and takes what the status has between the
// two halves. For "Seite nicht gefunden (404)" the front half has 22 characters and the back half
// 1, which leaves 26 - 22 - 1 = 3 characters, "404". A middle part that is not a number of exactly
// three characters does not match, so other statuses give nullopt.
std::optional<std::pair<QString, int>> ladefehler_vorlage(const QString& status) {
  for (const QString& vorlage : {SEITE_FEHLT, SEITE_FEHLER}) {
    const qsizetype stelle = vorlage.indexOf(u"{code}"_s);
    const QString vorne = vorlage.left(stelle);
    const QString hinten = vorlage.mid(stelle + 6);
    if (!status.startsWith(vorne) || !status.endsWith(hinten)) continue;
    const QString zahl = status.mid(vorne.size(), status.size() - vorne.size() - hinten.size());
    bool ok = false;
    const int code = zahl.toInt(&ok);
    if (ok && zahl.size() == 3) return std::pair{vorlage, code};
  }
  return std::nullopt;
}

const QStringList& ENDGUELTIG() {
  static const QStringList liste{NICHT_EINGERICHTET};
  return liste;
}

// The texts are read once: a run sends them again and again.
QString ANSTUPSEN_JS() {
  static const QString text = webjs::skript(u"lauf_anstupsen"_s);
  return text;
}
QString DYNAMIK_ANSTUPSEN_JS() {
  static const QString text = webjs::skript(u"lauf_dynamik"_s);
  return text;
}
QString WAEHRUNG_JS() {
  static const QString text = webjs::DATEN_LESER_JS() + u"\n;\n"_s + webjs::skript(u"lauf_waehrung"_s);
  return text;
}

QString adresse(const QString& url) {
  const QString a = texte::trimmen(url);
  if (a.startsWith(u"http://"_s, Qt::CaseInsensitive) || a.startsWith(u"https://"_s, Qt::CaseInsensitive)) return a;
  return u"https://"_s + a;
}

// Turns a raw find into an outcome in two stages: a failed or absent entry becomes an error
// status, a successful one is capped and then judged by the kind of field. A price field needs a
// verified amount to become OK; other fields only need text that is not blank.
Feldergebnis umwandeln(const Zeile& feld, const std::optional<webjs::Rohtreffer>& roh, bool* aus_daten) {
  if (aus_daten) *aus_daten = false;
  Feldergebnis e;
  e.feld_id = id_von(feld);
  if (!roh || !roh->ok) {
    // An absent entry and a failure without a code are both treated as "nicht_gefunden".
    const QString code = roh && !roh->fehler.isEmpty() ? roh->fehler : u"nicht_gefunden"_s;
    const auto bekannt = FEHLERTEXT().find(code);
    e.status = bekannt != FEHLERTEXT().end() ? bekannt->second : LESEFEHLER + texte::anfang(code, MAX_FEHLER);
    return e;
  }

  e.wert = texte::anfang(roh->text, MAX_WERT);
  // A fallback replaces the marked spot only when that spot is gone from the page.
  const QString kandidat = roh->weg > 0 && !roh->haupt_gefunden ? roh->selektor : QString();
  if (ist_preisfeld(feld)) {
    // The verification takes the way the text was found by into account; when the script names
    // none, the field's own selector stands in.
    const QString weg = roh->selektor.isEmpty() ? spalte(feld, u"selektor"_s) : roh->selektor;
    const bool strukturiert = roh->quelle == u"daten"_s;
    const price_parse::Preisfund fund = price_parse::find_verified_price(e.wert, weg, strukturiert);
    // The text read stays in e.wert although the price is refused. qualitaet then rates the entry
    // 1 instead of 0, and _gelesen does not take the field for a known gap.
    if (!fund.betrag || !std::isfinite(*fund.betrag)) {
      e.status = NICHT_BESTAETIGT;
      return e;
    }
    e.status = OK;
    e.zahl = fund.betrag;
    e.waehrung = fund.waehrung;
    e.ausweichweg = kandidat;
    if (aus_daten) *aus_daten = strukturiert || webjs::ist_datenweg(weg);
    return e;
  }
  e.status = texte::ist_leer(e.wert) ? LEER : OK;
  e.ausweichweg = kandidat;
  return e;
}

// Rewrites the deferred find as if it were an ordinary successful one and sends it through
// umwandeln, so the same price verification applies. Setting haupt_gefunden to true keeps
// ausweichweg empty, because umwandeln names a candidate only when the main spot was not found.
std::optional<Feldergebnis> aufgeschoben_umwandeln(const Zeile& feld, const webjs::Rohtreffer& roh, bool* aus_daten) {
  if (aus_daten) *aus_daten = false;
  if (!roh.aufgeschoben || !ist_preisfeld(feld)) return std::nullopt;
  webjs::Rohtreffer fund = roh;
  fund.ok = true;
  fund.fehler.clear();
  fund.text = roh.aufgeschoben->text;
  fund.weg = roh.aufgeschoben->weg;
  fund.selektor = roh.aufgeschoben->selektor;
  fund.quelle = roh.aufgeschoben->quelle;
  fund.haupt_gefunden = true;
  fund.aufgeschoben.reset();
  bool daten = false;
  Feldergebnis e = umwandeln(feld, fund, &daten);
  if (e.status != OK) return std::nullopt;
  if (aus_daten) *aus_daten = daten;
  return e;
}

// Decides whether _gelesen keeps re-reading a field: anything below 2 counts as open. A LEER
// outcome is therefore not final; it rates 1 when the page gave blanks and 0 when it gave nothing,
// since the late filling of a spot is still possible.
int qualitaet(const Feldergebnis& ergebnis) {
  if (ergebnis.status == OK || ENDGUELTIG().contains(ergebnis.status)) return 2;
  return ergebnis.wert.isEmpty() ? 0 : 1;
}

std::optional<QString> waehrung_aus(const QString& text) {
  const QString t = texte::trimmen(text);
  if (t == u"€"_s) return u"EUR"_s;
  if (t == u"£"_s) return u"GBP"_s;
  static const QRegularExpression code(u"^[A-Za-z]{3}$"_s);
  if (code.match(t).hasMatch()) return t.toUpper();
  return std::nullopt;
}

// Moves the first read forward to at most 250 ms and adds the time saved to the re-read budget, so
// the latest end stays the same. With a wait of 3000 and a follow-up of 9000 the first read comes
// at 250, the budget is 9000 + 2750 = 11750, and known gaps may end the source from 2750 on. With
// a wait of 100 nothing is moved: first read at 100, budget 9000, gaps from 0.
Leseplan leseplan(int warte_ms, int nachfassen_ms) {
  const int warte = std::max(0, warte_ms);
  Leseplan plan;
  plan.erste_lesung = std::min(warte, 250);
  const qint64 vorgezogen = std::max(0, warte - plan.erste_lesung);
  plan.budget = std::max(0, nachfassen_ms) + vorgezogen;
  plan.luecken_ab = vorgezogen;
  return plan;
}

// The gaps grow by 350 ms per pass: 750, 1100, 1450, then 1800 as the cap. A shorter remaining
// budget shortens the gap, but not below 50 ms. Before luecken_ab the read is also pulled forward
// to that moment: with 2400 ms gone and luecken_ab at 2750, the next read comes after 350 ms, so a
// source with only known gaps can end right then.
qint64 naechste_lesung(int durchgaenge, qint64 rest, qint64 vergangen, qint64 luecken_ab) {
  const qint64 abstand = std::min<qint64>(400 + qint64(durchgaenge) * 350, 1800);
  qint64 naechste = std::min(abstand, std::max<qint64>(50, rest));
  if (vergangen < luecken_ab) naechste = std::min(naechste, std::max<qint64>(50, luecken_ab - vergangen));
  return naechste;
}

QString wartetext(const QString& nummer, int offen) {
  return nummer + u": warte auf "_s + QString::number(offen) + (offen == 1 ? u" Feld"_s : u" Felder"_s) + u" …"_s;
}

// One product-image field that qualifies is enough. The answer switches on image loading and a
// shown view for the source, which is why quick mode refuses it outright.
bool braucht_bilder(const Posten& posten, bool schnell) {
  if (schnell) return false;
  for (const Zeile& feld : posten.felder) {
    if (!ist_bildfeld(feld)) continue;
    if (texte::ist_leer(spalte(feld, u"letzter_wert"_s)) || texte::trimmen(spalte(feld, u"selektor"_s)) != u"@image"_s)
      return true;
  }
  return false;
}

bool eingerichtet(const Posten& posten) {
  return std::any_of(posten.felder.begin(), posten.felder.end(), [](const Zeile& feld) {
    return !ist_bildfeld(feld) && !texte::ist_leer(spalte(feld, u"selektor"_s));
  });
}

}  // namespace runner

// ---- the run -------------------------------------------------------------------------------

Abfragelauf::Abfragelauf(std::vector<Posten> posten, int standard_warte_ms, int timeout_s, int pause_ms,
                         int nachfassen_ms, QObject* parent, const QString& beleg_modus, double beleg_schwelle,
                         bool schnell)
    : QObject(parent),
      _posten(std::move(posten)),
      _standard_warte_ms(std::max(0, standard_warte_ms)),
      _pause_ms(std::max(0, pause_ms)),
      _nachfassen_ms(std::max(0, nachfassen_ms)),
      _beleg_modus(preisbeleg_aufnahme::modus_normieren(beleg_modus, schnell)),
      _beleg_schwelle(std::isfinite(beleg_schwelle) ? std::max(0.0, beleg_schwelle) : 5.0),
      _schnell(schnell) {
  // The arguments are clamped to 5 seconds at least; zeiten_setzen can go lower afterwards.
  _zeiten.seitenzeit_ms = std::clamp(timeout_s, 5, MAX_TIMEOUT_S) * 1000;
  for (QTimer* t : {&_seitenwache, &_erstlesung, &_nachlesen, &_skriptwache, &_bildwarte, &_pause})
    t->setSingleShot(true);
  connect(&_seitenwache, &QTimer::timeout, this, [this] {
    if (_abgebrochen || _zustand != Zustand::laden) return;
    // Leaving "laden" first makes _geladen_bericht drop a load report that arrives while the page
    // is being taken apart.
    _zustand = Zustand::abschluss;
    // The load may hang in a renderer that no longer answers (a page's script that never
    // returns once the page is left): stopping would not help, and every later source of the
    // profile would hang alike, so the profile gets a fresh page for its next source.
    _seite_verwerfen(_profil);
    if (!_abgebrochen) _alle_mit_status(runner::ZEITUEBERSCHREITUNG);
  });
  connect(&_erstlesung, &QTimer::timeout, this, &Abfragelauf::_erste_lesung);
  connect(&_nachlesen, &QTimer::timeout, this, &Abfragelauf::_lesen);
  connect(&_skriptwache, &QTimer::timeout, this, &Abfragelauf::_skript_haengt);
  connect(&_bildwarte, &QTimer::timeout, this, &Abfragelauf::_bild_aufnehmen);
  connect(&_pause, &QTimer::timeout, this, &Abfragelauf::_quelle_beginnen);
}

// The flag goes up before anything is torn down, because callbacks test it before they act.
Abfragelauf::~Abfragelauf() {
  _abgebrochen = true;
  _stoppe_zeitgeber();
  _pause.stop();
  _bildwarte.stop();
  // Views before their pages, pages here rather than among the children, so no signal of a
  // page reaches a half-destroyed run.
  for (auto& [name, s] : _seiten) {
    s.ansicht.reset();
    if (s.seite) {
      // The page is deleted directly, not with deleteLater, so its signals have to be cut first.
      disconnect(s.seite, nullptr, this, nullptr);
      delete s.seite.data();
    }
  }
}

void Abfragelauf::zeiten_setzen(const Laufzeiten& zeiten) {
  _zeiten.seitenzeit_ms = std::max(1, zeiten.seitenzeit_ms);
  _zeiten.skriptzeit_ms = std::max(1, zeiten.skriptzeit_ms);
  _zeiten.bildwarte_ms = std::max(1, zeiten.bildwarte_ms);
}

QWebEnginePage* Abfragelauf::seite_von(const QString& profil) const {
  const auto it = _seiten.find(profil);
  return it == _seiten.end() ? nullptr : it->second.seite.data();
}

void Abfragelauf::starten() {
  if (_gestartet || _beendet) return;
  _gestartet = true;
  if (_posten.empty()) {
    _ende();
    return;
  }
  _quelle_beginnen();
}

// The flag and the new step come before the pages are stopped: a stopped load still reports its
// end, and that report has to find the run aborted.
void Abfragelauf::abbrechen() {
  if (_beendet) return;
  _abgebrochen = true;
  ++_schritt;
  _stoppe_zeitgeber();
  _pause.stop();
  _bildwarte.stop();
  for (auto& [name, s] : _seiten)
    if (s.seite) s.seite->triggerAction(QWebEnginePage::Stop);
  _ende();
}

void Abfragelauf::_stoppe_zeitgeber() {
  _seitenwache.stop();
  _erstlesung.stop();
  _nachlesen.stop();
  _skriptwache.stop();
}

// All state is final before the signal goes out, so a receiver of fertig already sees laeuft()
// return false.
void Abfragelauf::_ende() {
  _ansichten_freigeben();
  _zustand = Zustand::ende;
  _beendet = true;
  _gestartet = true;
  emit fertig();
}

void Abfragelauf::_ansichten_freigeben() {
  for (auto& [name, s] : _seiten)
    if (s.ansicht) {
      s.ansicht->hide();
      s.ansicht.reset();
    }
}

// Keeps one page and view per profile and reuses them for later sources. The pointer returned
// points into _seiten and holds until that profile's entry is erased, which _seite_verwerfen does.
// nullptr means no page could be made.
Abfragelauf::Seite* Abfragelauf::_seite_fuer(const QString& profil) {
  const auto it = _seiten.find(profil);
  if (it != _seiten.end() && it->second.seite) return &it->second;
  // The page of this entry is gone, so its view goes with the entry before a new pair is made.
  if (it != _seiten.end()) _seiten.erase(it);

  QWebEnginePage* seite = browser::neue_seite(this, profil);
  if (!seite) return nullptr;
  Seite s;
  s.seite = seite;
  s.ansicht = std::make_unique<QWebEngineView>();
  browser::leseansicht_einrichten(*s.ansicht);
  s.ansicht->setPage(seite);
  // The handlers hold a guarded pointer instead of the raw one: if the page is gone, they pass
  // null, which both receivers ignore.
  const QPointer<QWebEnginePage> zeiger(seite);
  connect(seite, &QWebEnginePage::loadingChanged, this,
          [this, zeiger](const QWebEngineLoadingInfo& info) { _geladen_bericht(zeiger, info); });
  connect(seite, &QWebEnginePage::renderProcessTerminated, this,
          [this, zeiger](QWebEnginePage::RenderProcessTerminationStatus status, int) {
            // A normal end of the renderer is no failure and must not end the source.
            if (status != QWebEnginePage::NormalTerminationStatus) _renderer_weg(zeiger);
          });
  return &_seiten.insert_or_assign(profil, std::move(s)).first->second;
}

// Removes a profile's page so that _seite_fuer makes a new one for the next source using it. Once
// _seite is null, the remaining steps of the current source go on without page title, currency
// script and picture.
void Abfragelauf::_seite_verwerfen(const QString& profil) {
  const auto it = _seiten.find(profil);
  if (it == _seiten.end()) return;
  // Copied before the erase, which destroys the entry; the comparison with _seite and the deletion
  // still need it.
  QPointer<QWebEnginePage> seite = it->second.seite;
  it->second.ansicht.reset();
  _seiten.erase(it);
  if (_seite == seite) _seite = nullptr;
  if (seite) {
    disconnect(seite, nullptr, this, nullptr);
    // Deleting the page ends its renderer; a late callback finds its step gone.
    seite->deleteLater();
  }
}

// Runs a script whose answer goes to a member function, with a watchdog and a step number of its
// own. Without a page the answer is called at once with an empty text. A result that is not a
// string or is longer than MAX_ERGEBNIS also arrives as an empty text, so answer functions have
// one failure case to handle.
void Abfragelauf::_skript(const QString& js, void (Abfragelauf::*antwort)(const QString&)) {
  const quint64 schritt = ++_schritt;
  if (!_seite) {
    (this->*antwort)(QString());
    return;
  }
  const QPointer<Abfragelauf> selbst(this);
  _seite->runJavaScript(js, quint32(webjs::welt()), [selbst, schritt, antwort](const QVariant& wert) {
    // The run may have been deleted, aborted or moved on since the call, for example after the
    // watchdog fired. The pointer is tested first, as the other two tests read members.
    if (!selbst || selbst->_abgebrochen || selbst->_schritt != schritt) return;
    // Stopped before the answer is called, not after: _gelesen can end the source and start the
    // currency script, whose new watchdog a later stop would switch off.
    selbst->_skriptwache.stop();
    const QString text = wert.typeId() == QMetaType::QString ? wert.toString() : QString();
    ((*selbst).*antwort)(text.size() > runner::MAX_ERGEBNIS ? QString() : text);
  });
  _skriptwache.start(_zeiten.skriptzeit_ms);
}

// ---- one source ----------------------------------------------------------------------------

void Abfragelauf::_quelle_beginnen() {
  if (_abgebrochen || _beendet) return;
  ++_schritt;
  _zustand = Zustand::bereit;
  _seite = nullptr;
  const int n = int(_posten.size());
  if (_index >= n) {
    _ende();
    return;
  }
  const Posten& posten = _aktuell();
  const QPointer<Abfragelauf> selbst(this);
  emit fortschritt(_index, n, spalte(posten.artikel, u"eigene_nummer"_s) + u" wird abgefragt …"_s);
  if (!selbst || _abgebrochen) return;

  // The per-source state is cleared before the first early exit, so a source that ends without a
  // load cannot send evidence or an extra entry of the one before it.
  _beste.clear();
  _letzter_zusatz.reset();
  _antwort_erhalten = false;
  _durchgaenge = 0;
  _ergebnisse.clear();
  _zusatz.reset();
  _preisbeleg.reset();
  _preis_selektor.clear();
  _bilder_noetig = false;

  // Ends the source without creating or loading a page, as there is no field to read apart from a
  // product image.
  if (!runner::eingerichtet(posten)) {
    _alle_mit_status(runner::NICHT_EINGERICHTET);
    return;
  }

  // Only absolute http(s) addresses with a host are loaded.
  const QUrl url(runner::adresse(spalte(posten.artikel, u"url"_s)), QUrl::StrictMode);
  const QString schema = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (schema != u"http"_s && schema != u"https"_s)) {
    _alle_mit_status(runner::NICHT_ERREICHBAR);
    return;
  }

  // The reading script is built before a page is fetched. Fields it cannot be built from end this
  // source with the reason in its status, and the run goes on.
  try {
    _leseskript = webjs::mehrfeld_aufruf_js(posten.felder);
  } catch (const std::invalid_argument& fehler) {
    _alle_mit_status(runner::LESEFEHLER + QString::fromUtf8(fehler.what()));
    return;
  }

  Seite* s = _seite_fuer(posten.profil.isEmpty() ? browser::STANDARD : posten.profil);
  if (!s || !s->seite) {
    _alle_mit_status(runner::NICHT_ERREICHBAR);
    return;
  }
  _seite = s->seite;
  _profil = posten.profil.isEmpty() ? browser::STANDARD : posten.profil;

  // Shops that build their product image only when it is on sight need a painted surface.
  _bilder_noetig = runner::braucht_bilder(posten, _schnell);
  // Only a change is passed on: every setting pushes the page's whole preferences to its renderer.
  const bool bilder_an = browser::bilder_laden_aktiv() || _bilder_noetig;
  if (_seite->settings()->testAttribute(QWebEngineSettings::AutoLoadImages) != bilder_an)
    browser::seitenbilder_setzen(_seite, bilder_an);
  if (_bilder_noetig)
    browser::leseansicht_zeigen(*s->ansicht);
  else
    s->ansicht->hide();

  // State, start flag and target are set before the load is requested, because _geladen_bericht
  // judges every report by them.
  _zustand = Zustand::laden;
  _ladestart_gesehen = false;
  _ziel = url;
  // One watchdog covers the whole way, including the detour over the empty document.
  _seitenwache.start(_zeiten.seitenzeit_ms);
  // Only the fragment differs from the page's document: the engine would navigate inside
  // that document and report no load, so the page goes by an empty document first.
  const QUrl jetzt = _seite->url();
  // Example: the page shows /a#1 and the target is /a#2. Without their fragments both are /a, so
  // the detour is taken; for /b#2 it is not.
  _ueber_leer = url.hasFragment() && jetzt.isValid() &&
                jetzt.adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment);
  if (_ueber_leer)
    _seite->load(QUrl(u"about:blank"_s));
  else
    frisch_laden(_seite, url);
}

void Abfragelauf::_geladen_bericht(QWebEnginePage* seite, const QWebEngineLoadingInfo& info) {
  if (_abgebrochen || !seite || seite != _seite || _zustand != Zustand::laden) return;
  // Only the navigation started after this source's load() counts: a stopped earlier
  // navigation reports its end only after the next one was asked for, but before it starts.
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
    _ladestart_gesehen = true;
    return;
  }
  // An end report without a start belongs to the navigation before this one.
  if (!_ladestart_gesehen) return;
  if (_ueber_leer) {
    // The empty document has finished, whatever its status. The start flag is cleared again so
    // that only the real page's own start and end count from here.
    _ueber_leer = false;
    _ladestart_gesehen = false;
    frisch_laden(_seite, _ziel);
    return;
  }
  _seitenwache.stop();
  if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
    _geladen();
  else
    _alle_mit_status(runner::ladefehler_status(info));
}

// Chooses the wait and turns it into the reading plan. A source's own wait counts only when above
// 0 and is capped at one hour; otherwise the run's default applies.
void Abfragelauf::_geladen() {
  ++_schritt;
  _zustand = Zustand::geladen;
  const Posten& posten = _aktuell();
  if (_bilder_noetig && _seite) _seite->runJavaScript(runner::ANSTUPSEN_JS(), quint32(webjs::welt()));

  const std::optional<qint64> eigen = posten.artikel.hat(u"warte_ms"_s) ? posten.artikel.ganz(u"warte_ms"_s) : std::nullopt;
  int warte = eigen && *eigen > 0 ? int(std::min<qint64>(*eigen, 3600000)) : _standard_warte_ms;
  if (_schnell) {
    // Quick mode waits at most 2000 ms, and not at all when every selector that is set begins with
    // "@". A single other selector is enough to keep the wait.
    bool nur_daten = true;
    for (const Zeile& feld : posten.felder) {
      const QString sel = texte::trimmen(spalte(feld, u"selektor"_s));
      if (!sel.isEmpty() && !sel.startsWith(u'@')) nur_daten = false;
    }
    warte = nur_daten ? 0 : std::min(warte, 2000);
  }
  _plan = runner::leseplan(warte, _nachfassen_ms);
  _erstlesung.start(_plan.erste_lesung);
}

void Abfragelauf::_erste_lesung() {
  if (_abgebrochen || _zustand != Zustand::geladen) return;
  // One slot per field, at the same index; _gelesen relies on that match. The clock starts here
  // too, since budget and luecken_ab count from the first read and not from the load.
  _beste.assign(_aktuell().felder.size(), Bestwert{});
  _durchgaenge = 0;
  _uhr.start();
  _lesen();
}

void Abfragelauf::_lesen() {
  if (_abgebrochen) return;
  _zustand = Zustand::lesen;
  if (!_seite) {
    _alle_mit_status(runner::NICHT_ERREICHBAR);
    return;
  }
  // The reader goes first as a text of its own: the same for every source, so the engine
  // compiles it once. Calls to one page run in the order they were sent.
  _seite->runJavaScript(webjs::LESER_JS(), quint32(webjs::welt()));
  _skript(_leseskript, &Abfragelauf::_gelesen);
}

// Merges one read into the best outcomes so far, then decides between finishing and another pass.
// An empty or unusable text is no special case: fields without an entry become "not found" and
// stay open until the budget ends.
void Abfragelauf::_gelesen(const QString& text) {
  if (_zustand != Zustand::lesen) return;
  _antwort_erhalten = true;
  const Posten& posten = _aktuell();
  const webjs::Leseergebnis gelesen = webjs::Leseergebnis::aus_text(text);

  // Holds pointers into gelesen.treffer, so it must not outlive gelesen. If an id occurs twice,
  // the first entry wins.
  std::map<qint64, const webjs::Rohtreffer*> nach_id;
  for (const webjs::Rohtreffer& treffer : gelesen.treffer)
    if (const auto id = feld_id_von(treffer.id)) nach_id.emplace(*id, &treffer);

  for (size_t i = 0; i < posten.felder.size(); ++i) {
    const auto it = nach_id.find(id_von(posten.felder[i]));
    const std::optional<webjs::Rohtreffer> roh =
        it == nach_id.end() ? std::nullopt : std::optional<webjs::Rohtreffer>(*it->second);
    bool aus_daten = false;
    Feldergebnis neu = runner::umwandeln(posten.felder[i], roh, &aus_daten);
    Bestwert& bester = _beste[i];
    // Replaced in every pass, unlike the best outcome: a deferred find that the latest read no
    // longer gives must not be used at the end.
    bester.aufgeschoben =
        roh ? runner::aufgeschoben_umwandeln(posten.felder[i], *roh, &bester.aufgeschoben_aus_daten) : std::nullopt;
    const int q = runner::qualitaet(neu);
    // Only a strictly better outcome replaces the kept one, so a final value stays even if a later
    // read shows another. Going from "not found" (0) to a verified price (2) in a re-read raises
    // _nachgefasst by one.
    if (!bester.ergebnis || q > runner::qualitaet(*bester.ergebnis)) {
      if (q == 2 && _durchgaenge > 0 && bester.ergebnis) ++_nachgefasst;
      bester.ergebnis = std::move(neu);
      bester.aus_daten = aus_daten;
    }
  }
  _letzter_zusatz = gelesen.zusatz ? std::optional<Zusatzeintrag>(zusatz_aus(*gelesen.zusatz)) : std::nullopt;

  int offen = 0;
  bool bild_offen = false;
  bool preis_da = false;
  // Stays true only while each open field was already a gap at the last query and has given no
  // text now. One open field with another history, or with unusable text, makes the source use its
  // full budget.
  bool luecken_bekannt = true;
  for (size_t i = 0; i < posten.felder.size(); ++i) {
    const Zeile& feld = posten.felder[i];
    const Feldergebnis& bester = *_beste[i].ergebnis;
    if (ist_preisfeld(feld) && bester.status == runner::OK && bester.zahl) preis_da = true;
    if (runner::qualitaet(bester) >= 2) continue;
    ++offen;
    if (ist_bildfeld(feld)) bild_offen = true;
    const QString vorher = texte::falten(texte::trimmen(spalte(feld, u"letzter_status"_s)));
    const bool war_luecke = vorher == texte::falten(runner::NICHT_GEFUNDEN) || vorher == texte::falten(runner::LEER) ||
                            vorher == texte::falten(runner::NICHT_EINGERICHTET) ||
                            vorher == texte::falten(runner::KEIN_PREIS);
    if (!war_luecke || !texte::ist_leer(bester.wert)) luecken_bekannt = false;
  }
  // Without a confirmed price, gaps prove little about whether the page is complete, so they do
  // not shorten the reading.
  const bool auf_luecken = preis_da && luecken_bekannt;

  const qint64 vergangen = _uhr.elapsed();
  const qint64 rest = _plan.budget - vergangen;
  // With luecken_ab at 2750 and a budget of 11750, a source with its price read and only known
  // gaps open ends at the first read from 2750 ms on, instead of 9 seconds later.
  const bool luecken_ende = offen > 0 && auf_luecken && vergangen >= _plan.luecken_ab;
  if (offen == 0 || luecken_ende || rest <= 0) {
    // Counts sources that ended ahead of their time: through known gaps, or with every field final
    // before the configured wait would have passed.
    if (rest > 0 && (luecken_ende || vergangen < _plan.luecken_ab)) ++_beschleunigt;
    _mit_besten_abschliessen();
    return;
  }

  // Raised before naechste_lesung is asked, so the first re-read follows after 750 ms and not 400.
  ++_durchgaenge;
  if (_seite)
    _seite->runJavaScript(bild_offen ? runner::ANSTUPSEN_JS() : runner::DYNAMIK_ANSTUPSEN_JS(),
                          quint32(webjs::welt()));
  const QPointer<Abfragelauf> selbst(this);
  emit fortschritt(_index, int(_posten.size()), runner::wartetext(spalte(posten.artikel, u"eigene_nummer"_s), offen));
  if (!selbst || _abgebrochen) return;
  _nachlesen.start(int(runner::naechste_lesung(_durchgaenge, rest, vergangen, _plan.luecken_ab)));
}

// Handles both scripts that run under the watchdog. A silent reading script ends the reading; a
// silent currency script only costs the currency of the product data, as the results are already
// settled.
void Abfragelauf::_skript_haengt() {
  if (_abgebrochen) return;
  if (_zustand == Zustand::lesen) {
    // A renderer that does not answer within the watchdog is taken as hung: what the
    // earlier passes read stands, and the profile gets a fresh page for its next source.
    if (!_antwort_erhalten) {
      _seite_verwerfen(_profil);
      _alle_mit_status(runner::ZEITUEBERSCHREITUNG);
      return;
    }
    // The fields keep what earlier reads gave, but the extra entry is not carried over from a read
    // before the hang.
    _letzter_zusatz.reset();
    // Dropped before the source is finished: with _seite null, _abschliessen does not send the
    // currency script to the page that just hung.
    _seite_verwerfen(_profil);
    _mit_besten_abschliessen();
  } else if (_zustand == Zustand::abschluss) {
    _seite_verwerfen(_profil);
    ++_schritt;
    _beleg_bauen();
  }
}

// Reacts according to how far the source has come. Up to the reading the whole source becomes
// unreachable, including values read in earlier passes, which differs from a script that hangs.
void Abfragelauf::_renderer_weg(QWebEnginePage* seite) {
  if (_abgebrochen || !seite || seite != _seite) return;
  switch (_zustand) {
    case Zustand::laden:
    case Zustand::geladen:
    case Zustand::lesen:
      _alle_mit_status(runner::NICHT_ERREICHBAR);
      break;
    case Zustand::abschluss:
      // The results are complete; the evidence goes on without what the page would add.
      _seite = nullptr;
      // The timer that is running tells which step was waiting for the page: the currency script,
      // after which the evidence is still to be built, or the picture, in which case the evidence
      // goes out without one. The new step drops a late script answer.
      if (_skriptwache.isActive()) {
        _skriptwache.stop();
        ++_schritt;
        _beleg_bauen();
      } else if (_bildwarte.isActive()) {
        _bildwarte.stop();
        _aussenden();
      }
      break;
    default:
      break;
  }
}

// The read that ends a source is its last: a field whose marked spot still holds no price
// takes what another way gave in that read, when it is a verified price.
void Abfragelauf::_mit_besten_abschliessen() {
  // Both lists are filled in step, so an entry and its data flag share an index. A replacement
  // brings its own flag, because it may have come from another kind of source than the outcome it
  // displaces.
  std::vector<Feldergebnis> liste;
  std::vector<bool> daten;
  for (const Bestwert& b : _beste) {
    const bool ersatz = b.aufgeschoben && runner::qualitaet(*b.ergebnis) < 2;
    liste.push_back(ersatz ? *b.aufgeschoben : *b.ergebnis);
    daten.push_back(ersatz ? b.aufgeschoben_aus_daten : b.aus_daten);
  }
  _abschliessen(std::move(liste), _letzter_zusatz, std::move(daten));
}

void Abfragelauf::_alle_mit_status(const QString& status) {
  _abschliessen(alle_mit(_aktuell(), status), std::nullopt);
}

// The common end of reading for success and failure. Timers are stopped and the step raised first,
// so that no pending read or watchdog can end the same source twice.
void Abfragelauf::_abschliessen(std::vector<Feldergebnis> ergebnisse, std::optional<Zusatzeintrag> zusatz,
                                std::vector<bool> aus_daten) {
  _stoppe_zeitgeber();
  ++_schritt;
  _zustand = Zustand::abschluss;
  _ergebnisse = std::move(ergebnisse);
  _zusatz = std::move(zusatz);
  _aus_daten = std::move(aus_daten);
  // Callers without flags pass an empty list; filling it up with false lets _waehrung_gelesen
  // index it by result.
  _aus_daten.resize(_ergebnisse.size(), false);
  // A price from the page's product data carries the currency those data state.
  const bool daten = std::find(_aus_daten.begin(), _aus_daten.end(), true) != _aus_daten.end();
  if (daten && _seite) {
    _skript(runner::WAEHRUNG_JS(), &Abfragelauf::_waehrung_gelesen);
    return;
  }
  _beleg_bauen();
}

// Overrides the currency only for prices that came from product data and only when the page states
// a usable one. The JSON text "eur" in quotes becomes EUR; null, a number or a longer word leaves
// the currencies from the price verification in place.
void Abfragelauf::_waehrung_gelesen(const QString& text) {
  if (_zustand != Zustand::abschluss) return;
  QString roh;
  if (const auto wert = jsontext::lesen(text); wert && wert->is_string()) roh = texte::aus_utf8(wert->get<std::string>());
  if (const std::optional<QString> waehrung = runner::waehrung_aus(roh))
    for (size_t i = 0; i < _ergebnisse.size(); ++i)
      if (_aus_daten[i] && _ergebnisse[i].zahl) _ergebnisse[i].waehrung = *waehrung;
  ++_schritt;
  _beleg_bauen();
}

// Reached with settled results, with or without a page. Without one the title is empty and no
// picture is taken, but evidence can still be built from the results.
void Abfragelauf::_beleg_bauen() {
  const QString titel = _seite ? _seite->title() : QString();
  std::optional<preisbeleg_aufnahme::Entwurf> entwurf =
      preisbeleg_aufnahme::bauen(_aktuell(), _ergebnisse, _beleg_modus, _beleg_schwelle, titel);
  if (!entwurf) {
    _aussenden();
    return;
  }
  _preisbeleg = std::move(entwurf->beleg);
  _preis_selektor = entwurf->preis_selektor;
  if (!preisbeleg_aufnahme::mit_bild(_beleg_modus) || !_seite) {
    _aussenden();
    return;
  }
  const auto s = _seiten.find(_profil);
  if (s == _seiten.end() || !s->second.ansicht) {
    _aussenden();
    return;
  }
  browser::leseansicht_zeigen(*s->second.ansicht);
  // With no selector the view is not scrolled, and the picture shows the part of the page in view.
  if (!texte::ist_leer(_preis_selektor))
    _seite->runJavaScript(preisbeleg_aufnahme::preis_zeigen_js(texte::trimmen(_preis_selektor)), quint32(webjs::welt()));
  // The scroll script's end is not awaited. This delay gives the page time to scroll and paint
  // before the picture is grabbed.
  _bildwarte.start(_zeiten.bildwarte_ms);
}

// Sends the results in any case; if page or view went away during the delay, only the picture is
// left out.
void Abfragelauf::_bild_aufnehmen() {
  if (_abgebrochen || _zustand != Zustand::abschluss) return;
  const auto s = _seiten.find(_profil);
  if (_preisbeleg && _seite && s != _seiten.end() && s->second.ansicht) {
    _preisbeleg->bild = preisbeleg_aufnahme::jpeg(s->second.ansicht->grab().toImage());
    s->second.ansicht->hide();
  }
  _aussenden();
}

// Emits evidence, results and progress in that order. Each payload is moved or copied into a local
// first, because a receiver may abort or destroy the run while the signal is still being
// delivered.
void Abfragelauf::_aussenden() {
  ++_schritt;
  _zustand = Zustand::pause;
  const Posten& posten = _aktuell();
  const qint64 id = id_von(posten.artikel);
  const QPointer<Abfragelauf> selbst(this);
  if (_preisbeleg) {
    const Preisbeleg beleg_kopie = *_preisbeleg;
    _preisbeleg.reset();
    emit beleg(id, beleg_kopie);
    if (!selbst || _abgebrochen) return;
  }
  const std::vector<Feldergebnis> liste = std::move(_ergebnisse);
  const std::optional<Zusatzeintrag> zusatz = std::move(_zusatz);
  _ergebnisse.clear();
  _zusatz.reset();
  emit ergebnis(id, liste, zusatz);
  if (!selbst || _abgebrochen) return;
  // Raised only after the results went out, so the progress text counts finished sources, such as
  // "3 von 10 erledigt".
  ++_index;
  const int n = int(_posten.size());
  emit fortschritt(_index, n, QString::number(_index) + u" von "_s + QString::number(n) + u" erledigt"_s);
  if (!selbst || _abgebrochen) return;
  // The pause also follows the last source: _quelle_beginnen then finds _index equal to the number
  // of sources and ends the run.
  _pause.start(_pause_ms);
}

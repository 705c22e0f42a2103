/*
 * Searches a shop's website for one article, scores the hits and lets the user accept, reject or
 * open one. The work runs in asynchronous steps: suchen() loads the search page, _geladen() waits,
 * _treffer_lesen() runs the reading script and _treffer_bewerten() scores. A second chain visits
 * the product pages of the best hits one by one and scores again at the end. The _warte_auf_ flags
 * tell which chain a finished page belongs to. Delayed callbacks compare the _runde they captured
 * with the current one and give up when it has moved on. `treffer` holds all hits, `_sichtbar`
 * those in the table.
 */
#include "suchen.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <memory>
#include <set>

#include "adressen.h"
#include "abkuerzungen.h"
#include "browser.h"
#include "db.h"
#include "einheiten.h"
#include "fenster.h"
#include "layouthilfe.h"
#include "price_parse.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "suchvorlage.h"
#include "texte.h"
#include "webjs.h"
#include "webjs_treffer.h"

using namespace Qt::StringLiterals;
using sprache::t;
using matcher::Treffer;

namespace {

// The limit is given to the reading script and applied again when its answer is parsed.
constexpr int HOECHSTENS = 30;
// Counts rows of the table, not pages still to be visited; see top_treffer_pruefen().
constexpr int PRUEF_HOECHSTENS = 4;
constexpr int PRUEF_PAUSE_FEHLER_MS = 200;
constexpr int PRUEF_PAUSE_MS = 400;
const QString STRICH = u"—"_s;

// Gives an empty text for a missing key and for a value that is not a string, such as null or a
// number, because get<std::string>() would throw on those. Callers can thus treat "missing" and
// "empty" alike.
QString text_von(const Treffer& treffer, const char* schluessel) {
  const auto wert = treffer.find(schluessel);
  if (wert == treffer.end() || !wert->is_string()) return {};
  return QString::fromStdString(wert->get<std::string>());
}

// A hit without a numeric score counts as 0. A fraction is cut off, so 89.7 becomes 89 and stays
// below a limit of 90.
int punkte_von(const Treffer& treffer) {
  const auto wert = treffer.find("punkte");
  return wert != treffer.end() && wert->is_number() ? wert->get<int>() : 0;
}

// The JSON library keeps strings as UTF-8, which is what toStdString() produces.
std::string u8(const QString& text) { return text.toStdString(); }

// Rebuilds the content from the JSON object in the hit. The defaults stand in for absent keys
// only; without an object there is no content at all.
std::optional<einheiten::Inhalt> inhalt_von(const Treffer& treffer) {
  const auto wert = treffer.find("inhalt");
  if (wert == treffer.end() || !wert->is_object()) return std::nullopt;
  einheiten::Inhalt inhalt;
  inhalt.menge = wert->value("menge", 0.0);
  inhalt.einheit = QString::fromStdString(wert->value("einheit", std::string()));
  inhalt.basis = QString::fromStdString(wert->value("basis", std::string()));
  inhalt.gebinde = wert->value("gebinde", 1);
  inhalt.gesamt = wert->value("gesamt", 0.0);
  inhalt.text = QString::fromStdString(wert->value("text", std::string()));
  return inhalt;
}

// A label left on automatic would render text that looks like HTML. Terms, titles and article data
// come from outside the program, so they are pinned to plain text. The label has no parent until a
// layout takes it over.
QLabel* klartext(const QString& text = {}) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QString oder_strich(const QString& text) { return texte::trimmen(text).isEmpty() ? STRICH : texte::trimmen(text); }

}  // namespace

// ---- pure helpers -------------------------------------------------------------------------

namespace suchen {

// The setting counts from 800 ms upwards: 300 becomes 800, while 2500 stays 2500. There is no
// upper limit here.
int lese_wartezeit(int warte_ms) { return std::max(800, warte_ms); }

// Keeps the wait between 600 and 3000 ms: 200 becomes 600 and 5000 becomes 3000. With up to four
// product pages in a row, this part of the waiting stays within 12 seconds.
int detail_wartezeit(int warte_ms) { return std::max(600, std::min(warte_ms, 3000)); }

// The key under which a decision on a hit is stored and found again. The address identifies the
// hit; without one the trimmed title does, marked by a prefix so that it cannot be mistaken for an
// address. Storing and looking up must form the key alike, and a changed format would no longer
// match decisions already stored.
QString entscheidungsschluessel(const Treffer& treffer) {
  const QString url = text_von(treffer, "url");
  return url.isEmpty() ? u"titel:"_s + texte::trimmen(text_von(treffer, "titel")) : url;
}

// Brings a raw hit into the form the rest relies on: an address that is either acceptable or
// empty, a price as number or null, and an EAN if one can be found. Anything other than an object
// becomes a hit with empty fields instead of an error. A hit whose address was emptied can still
// be listed and rejected, but not opened or accepted.
Treffer aufbereiten(const nlohmann::ordered_json& roh) {
  Treffer treffer = roh.is_object() ? roh : Treffer::object();
  // Only the web's own addresses are loaded, opened, stored or taken over as a source.
  const QString url = texte::trimmen(text_von(treffer, "url"));
  treffer["url"] = suchmaschine::adressen::http(url) ? u8(url) : std::string();
  const price_parse::Preisfund preis = price_parse::find_price(text_von(treffer, "preis_text"));
  // Null is stored explicitly when no amount was read. preistext() then falls back to the shop's
  // raw price text, which stays in the hit.
  treffer["preis"] = preis.betrag ? nlohmann::ordered_json(*preis.betrag) : nlohmann::ordered_json();
  treffer["waehrung"] = preis.waehrung ? nlohmann::ordered_json(u8(*preis.waehrung)) : nlohmann::ordered_json();
  // An EAN delivered by the hit card is kept; only without one are the raw text and the address
  // searched.
  if (text_von(treffer, "ean").isEmpty())
    treffer["ean"] = u8(matcher::ean_finden({text_von(treffer, "rohtext"), text_von(treffer, "url")}));
  return treffer;
}

// Returns an empty text as soon as one shop has a search address that is not blank, otherwise the
// message to show to the user. Empty therefore means ready.
QString nicht_bereit(Datenbank& db) {
  for (const Suchvorlage& vorlage : db.suchvorlagen())
    if (!texte::ist_leer(Datenbank::_wert(vorlage, u"such_url"_s, QString()).text())) return {};
  return t(u"Für keinen Händler ist eine Suche eingerichtet. Auf dem Reiter „Händler“ einen Händler markieren und "
           u"über „Suche“ einmalig festlegen, wie er durchsucht wird."_s);
}

// Prefers the parsed amount with its currency, then the shop's own wording, then a dash. Trimming
// removes the blank left over when the currency is null.
QString preistext(const Treffer& treffer) {
  const auto preis = treffer.find("preis");
  if (preis != treffer.end() && preis->is_number())
    return texte::trimmen(price_parse::format_de(preis->get<double>()) + u' ' + text_von(treffer, "waehrung"));
  const QString roh = texte::trimmen(text_von(treffer, "preis_text"));
  return roh.isEmpty() ? STRICH : roh;
}

}  // namespace suchen

// ---- the dialog ---------------------------------------------------------------------------

const QStringList& SuchDialog::TREFFER_SPALTEN() {
  // Translated once, at the first call. The order must agree with the SP_ column numbers and with
  // the list of cells in _tabelle_fuellen().
  static const QStringList spalten{t(u"Punkte"_s), t(u"Bewertung"_s), t(u"Titel"_s),
                                   t(u"Preis"_s),  t(u"Inhalt"_s),    t(u"Begründung"_s)};
  return spalten;
}

// Builds the controls from top to bottom, connects them and only then fills the shop list, whose
// last step already sets the term, the search button and the status.
SuchDialog::SuchDialog(Datenbank* datenbank, const Zeile& artikel_, QWidget* parent, bool dunkel_)
    : QDialog(parent), db(datenbank), artikel(artikel_), farben(theme::palette(dunkel_)), dunkel(dunkel_) {
  setWindowTitle(t(u"Artikel beim Händler suchen"_s));
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  resize(1280, 900);
  layouthilfe::auf_schirm_einpassen(this);  // taller than a laptop screen

  const auto wert = [this](const QString& spalte) { return Datenbank::_wert(artikel, spalte, QString()).text(); };
  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(12, 10, 12, 10);
  aussen->setSpacing(8);

  // ---- the article searched for ----
  auto* kasten = new QGroupBox(t(u"Gesuchter Artikel"_s));
  auto* raster = new QGridLayout(kasten);
  // If the row has no content of its own, the content is read out of the designation instead.
  const QString inhaltquelle = artikel.hat(u"inhalt"_s) ? wert(u"inhalt"_s) : wert(u"bezeichnung"_s);
  const QStringList titel{t(u"Nummer"_s), t(u"Bezeichnung"_s), t(u"Marke"_s),
                          t(u"EAN"_s),    t(u"Hersteller-Nr."_s), t(u"Inhalt"_s)};
  const QStringList werte{wert(u"eigene_nummer"_s), wert(u"bezeichnung"_s), wert(u"marke"_s), wert(u"ean"_s),
                          wert(u"hersteller_nr"_s),
                          einheiten::als_text(einheiten::inhalt_lesen(inhaltquelle))};
  // Captions and values are matched by position, so both lists need the same order and length. The
  // position also ends up in the object names, artikel_wert_0 to artikel_wert_5. Column 1, the
  // designation, gets three times the stretch of the others.
  for (int spalte = 0; spalte < titel.size(); ++spalte) {
    QLabel* kopf = klartext(titel[spalte]);
    kopf->setProperty("rolle", u"hinweis"_s);
    raster->addWidget(kopf, 0, spalte);
    QLabel* inhalt = klartext(oder_strich(werte[spalte]));
    inhalt->setObjectName(u"artikel_wert_%1"_s.arg(spalte));
    inhalt->setStyleSheet(u"font-weight: 600;"_s);
    raster->addWidget(inhalt, 1, spalte);
    raster->setColumnStretch(spalte, spalte == 1 ? 3 : 1);
  }
  aussen->addWidget(kasten);

  // ---- shop, term and search buttons ----
  shopwahl = new QComboBox;
  shopwahl->setObjectName(u"shopwahl"_s);
  shopwahl->setMinimumWidth(190);
  theme::klappliste_einrichten(shopwahl);
  begriff = new QLineEdit;
  begriff->setObjectName(u"begriff"_s);
  begriff->setMinimumWidth(300);
  begriff->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  btn_vorschlag = new QPushButton(t(u"Nächster Vorschlag"_s));
  btn_vorschlag->setToolTip(t(u"Wechselt zwischen EAN, Herstellernummer, Marke + Bezeichnung und kürzeren Fassungen"_s));
  btn_suchen = new QPushButton(t(u"Suchen"_s));
  btn_suchen->setProperty("rolle", u"haupt"_s);
  btn_woerterbuch = new QPushButton(t(u"Abkürzungen …"_s));
  btn_woerterbuch->setToolTip(t(u"Kürzel eintragen, die das Programm noch nicht kennt –"_s) + u'\n' +
                              t(u"verbessert die Treffer sofort"_s));
  btn_einrichten = new QPushButton(t(u"Suche einrichten …"_s));
  btn_einrichten->setToolTip(t(u"Einmalig je Shop: Suchadresse festlegen und eine Trefferkarte markieren"_s));
  aussen->addWidget(theme::knopfzeile(klartext(t(u"Händler"_s)), shopwahl, klartext(t(u"Suchbegriff"_s)), begriff,
                                      btn_vorschlag, btn_suchen, btn_woerterbuch, btn_einrichten));

  // ---- status ----
  status_rahmen = new QFrame;
  status_rahmen->setObjectName(u"such_status"_s);
  status_rahmen->setProperty("rolle", u"statusfeld"_s);
  auto* statuslayout = new QVBoxLayout(status_rahmen);
  statuslayout->setContentsMargins(12, 8, 12, 8);
  status = klartext();  // carries terms, domains and hit titles
  status->setObjectName(u"status"_s);
  statuslayout->addWidget(status);
  aussen->addWidget(status_rahmen);

  // ---- hits above, the shop's page below ----
  teiler = new QSplitter(Qt::Vertical);
  auto* oben = new QWidget;
  auto* obenlayout = new QVBoxLayout(oben);
  obenlayout->setContentsMargins(0, 0, 0, 0);
  tabelle = new QTableWidget(0, static_cast<int>(TREFFER_SPALTEN().size()));
  tabelle->setObjectName(u"treffer"_s);
  tabelle->setHorizontalHeaderLabels(TREFFER_SPALTEN());
  tabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabelle->setSelectionMode(QAbstractItemView::SingleSelection);
  tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabelle->setAlternatingRowColors(true);
  tabelle->setShowGrid(false);
  tabelle->verticalHeader()->hide();
  obenlayout->addWidget(tabelle, 1);
  btn_uebernehmen = new QPushButton(t(u"Treffer übernehmen"_s));
  btn_uebernehmen->setProperty("rolle", u"haupt"_s);
  btn_ablehnen = new QPushButton(t(u"Treffer ablehnen"_s));
  btn_ablehnen->setToolTip(t(u"Merkt sich, dass dieser Treffer nicht passt – er wird künftig nach unten gesetzt"_s));
  btn_pruefen = new QPushButton(t(u"Top-Treffer genau prüfen"_s));
  btn_pruefen->setToolTip(t(u"Öffnet die Produktseiten der besten Treffer im Hintergrund und"_s) + u'\n' +
                          t(u"liest dort EAN, Artikelnummer und Marke – danach wird neu bewertet"_s));
  btn_oeffnen = new QPushButton(t(u"Produktseite öffnen"_s));
  btn_kein = new QPushButton(t(u"Kein passender Artikel"_s));
  btn_kein->setToolTip(t(u"Schließt die Suche, ohne eine Quelle anzulegen"_s));
  abgelehnte_zeigen = new QCheckBox(t(u"Abgelehnte mitzeigen"_s));
  theme::beschriftung_sichern(abgelehnte_zeigen);
  Flussbereich* knoepfe = theme::knopfzeile(btn_uebernehmen, btn_ablehnen, btn_pruefen, btn_oeffnen, btn_kein);
  auto* knopfreihe = new QHBoxLayout;
  knopfreihe->addWidget(knoepfe, 1);
  knopfreihe->addWidget(abgelehnte_zeigen);
  obenlayout->addLayout(knopfreihe);
  ansicht = new QWebEngineView;
  ansicht->setObjectName(u"ansicht"_s);
  ansicht->setMinimumHeight(260);
  // Can come back null. The view then keeps its default page, and the steps that run scripts stop
  // at their check of _seite.
  _seite = browser::bedienseite(ansicht, Datenbank::profil_von(artikel));
  if (_seite) ansicht->setPage(_seite);
  teiler->addWidget(oben);
  teiler->addWidget(ansicht);
  teiler->setStretchFactor(0, 1);
  teiler->setStretchFactor(1, 1);
  aussen->addWidget(teiler, 1);

  auto* box = new QDialogButtonBox(QDialogButtonBox::Close);
  box->button(QDialogButtonBox::Close)->setText(t(u"Schließen"_s));
  aussen->addWidget(box);

  // Has to run once all buttons are in the dialog's widget tree, since findChildren() sees no
  // others; the close button of the box is included that way. Otherwise Enter in the term field
  // could press a default button as well as start the search.
  for (QPushButton* knopf : findChildren<QPushButton*>()) {
    knopf->setAutoDefault(false);
    knopf->setDefault(false);
  }
  // Nothing is selected or read yet. _auswahl_geaendert() later controls accepting, rejecting and
  // opening, while _treffer_bewerten() controls the check.
  btn_uebernehmen->setEnabled(false);
  btn_pruefen->setEnabled(false);
  btn_ablehnen->setEnabled(false);
  btn_oeffnen->setEnabled(false);

  const auto sicher = [this](auto tun) { return fenster::grenze(this, db, std::move(tun)); };
  connect(shopwahl, &QComboBox::currentIndexChanged, this, sicher([this](int) { _shop_gewechselt(); }));
  connect(btn_vorschlag, &QPushButton::clicked, this, sicher([this] { naechster_begriff(); }));
  connect(btn_suchen, &QPushButton::clicked, this, sicher([this] { suchen(); }));
  connect(begriff, &QLineEdit::returnPressed, this, sicher([this] { suchen(); }));
  connect(btn_woerterbuch, &QPushButton::clicked, this, sicher([this] { woerterbuch_pflegen(); }));
  connect(btn_einrichten, &QPushButton::clicked, this, sicher([this] { suche_einrichten(); }));
  connect(btn_uebernehmen, &QPushButton::clicked, this, sicher([this] { treffer_uebernehmen(); }));
  connect(btn_ablehnen, &QPushButton::clicked, this, sicher([this] { treffer_ablehnen(); }));
  connect(btn_pruefen, &QPushButton::clicked, this, sicher([this] { top_treffer_pruefen(); }));
  connect(btn_oeffnen, &QPushButton::clicked, this, sicher([this] { treffer_oeffnen(); }));
  connect(tabelle, &QTableWidget::itemDoubleClicked, this, sicher([this] { treffer_oeffnen(); }));
  connect(tabelle, &QTableWidget::itemSelectionChanged, this, sicher([this] { _auswahl_geaendert(); }));
  connect(btn_kein, &QPushButton::clicked, this, &QDialog::reject);
  connect(abgelehnte_zeigen, &QCheckBox::toggled, this, sicher([this] { _tabelle_fuellen(); }));
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The one signal serves both chains, and the flag for product pages is asked first. The signal
  // carries no round number, so the current one is passed. Loads nobody waits for, such as a link
  // clicked in the view, end in _geladen(), which ignores them.
  connect(ansicht, &QWebEngineView::loadFinished, this, sicher([this](bool ok) {
            if (_warte_auf_detail)
              _detailseite_geladen(ok, _runde);
            else
              _geladen(ok);
          }));

  // The terms must exist before the shops are filled, because _shop_gewechselt() puts the current
  // one into the field.
  _begriffe = matcher::suchbegriffe(_artikel_fuer_wertung());
  _begriff_nummer = 0;
  _shops_fuellen();
}

// Pending script callbacks of the page may run while the children go: a new round drops them.
SuchDialog::~SuchDialog() { ++_runde; }

matcher::Artikel SuchDialog::_artikel_fuer_wertung() const { return matcher::artikel_aus(artikel); }

// Reads the item data and not the shown text, which can carry the note that no search is set up.
// Empty when no shop is selected.
QString SuchDialog::domain() const { return shopwahl->currentData().toString(); }

// Offers the shops with a search template together with all other known domains. The sets remove
// duplicates and give the order. It also runs again after a search has been set up, so that the
// note beside that shop disappears.
void SuchDialog::_shops_fuellen() {
  // clear(), addItem() and setCurrentIndex() would each report changes of the selection. They are
  // silenced, and _shop_gewechselt() is called once at the end, even if the index happens to stay
  // the same.
  const QSignalBlocker sperre(shopwahl);
  std::set<QString> eingerichtet, alle;
  for (const Suchvorlage& zeile : db->suchvorlagen()) {
    const QString d = zeile.text(u"domain"_s);
    if (d.isEmpty()) continue;
    eingerichtet.insert(d);
    alle.insert(d);
  }
  for (const auto& [d, anzahl] : db->alle_domains())
    if (!d.isEmpty()) alle.insert(d);
  shopwahl->clear();
  for (const QString& d : alle)
    shopwahl->addItem(eingerichtet.count(d) ? d : d + t(u"  (Suche nicht eingerichtet)"_s), d);
  const QString eigene = db::domain_von(Datenbank::_wert(artikel, u"url"_s, QString()).text());
  // The shop of the article's own address comes first, then the first shop in order that has a
  // template, then the first of all. With an empty list the index stays -1 and domain() is empty.
  int index = shopwahl->findData(eigene);
  if (index < 0 && !eingerichtet.empty()) index = shopwahl->findData(*eingerichtet.begin());
  if (index < 0 && shopwahl->count() > 0) index = 0;
  shopwahl->setCurrentIndex(index);
  // std::set orders by QString's operator<, which compares UTF-16 code units.
  _shop_gewechselt();
}

// Brings the search button, the term and the status in line with the selected shop. Searching is
// possible only with a template; an empty domain is not even looked up.
void SuchDialog::_shop_gewechselt() {
  const QString d = domain();
  const bool vorlage = !d.isEmpty() && db->suchvorlage_holen(d).has_value();
  btn_suchen->setEnabled(vorlage);
  // Puts the current suggestion back into the field, replacing a term typed by hand. The remainder
  // keeps the index inside the list.
  if (!_begriffe.isEmpty()) begriff->setText(_begriffe[_begriff_nummer % _begriffe.size()]);
  if (d.isEmpty())
    _melden(t(u"Kein Shop ausgewählt."_s), Art::warnung);
  else if (vorlage)
    _melden(t(u"Suche für {domain} ist eingerichtet. Suchbegriff prüfen und auf „Suchen“ drücken."_s)
                .replace(u"{domain}"_s, d));
  else
    _melden(t(u"Für {domain} ist noch keine Suche eingerichtet. Einmalig über „Suche einrichten …“ festlegen, wie "
              u"dieser Shop durchsucht wird."_s)
                .replace(u"{domain}"_s, d),
            Art::warnung);
}

// Goes round in a circle: with four suggestions, index 3 is followed by 0, shown as "Vorschlag 1
// von 4". The list counts from 0, the message from 1.
void SuchDialog::naechster_begriff() {
  if (_begriffe.isEmpty()) return;
  _begriff_nummer = (_begriff_nummer + 1) % static_cast<int>(_begriffe.size());
  begriff->setText(_begriffe[_begriff_nummer]);
  _melden(t(u"Vorschlag {nummer} von {anzahl}"_s)
              .replace(u"{nummer}"_s, QString::number(_begriff_nummer + 1))
              .replace(u"{anzahl}"_s, QString::number(_begriffe.size())));
}

// Common start of both chains. The caller must have set the flag of its chain beforehand, because
// the finished page and the guard timer are assigned by it. A page that takes too long is handled
// like one that failed to load.
void SuchDialog::_laden(const QString& adresse) {
  const int runde = ++_runde;
  ansicht->load(QUrl(adresse));
  // A page that never finishes must not leave the dialog waiting for ever.
  QTimer::singleShot(lade_wache_ms, this, fenster::grenze(this, db, [this, runde] {
                       // Both tests are needed. A page that loaded raises the number, but a failed
                       // search page only clears its flag and leaves the number as it was.
                       if (runde != _runde || !(_warte_auf_treffer || _warte_auf_detail)) return;
                       if (_warte_auf_detail)
                         _detailseite_geladen(false, runde);
                       else
                         _geladen(false);
                     }));
}

// Checks the template, the term and the finished address in this order and stops with a message at
// the first one that does not do. The template is fetched anew for each search, so one set up in
// the meantime counts at once.
void SuchDialog::suchen() {
  const std::optional<Suchvorlage> vorlage = domain().isEmpty() ? std::nullopt : db->suchvorlage_holen(domain());
  if (!vorlage) {
    _melden(t(u"Für diesen Shop ist keine Suche eingerichtet."_s), Art::warnung);
    return;
  }
  const QString text = texte::trimmen(begriff->text());
  if (text.isEmpty()) {
    _melden(t(u"Bitte einen Suchbegriff eintragen."_s), Art::warnung);
    return;
  }
  const QString adresse = suchvorlage::adresse_fuer(Datenbank::_wert(*vorlage, u"such_url"_s, QString()).text(), text);
  if (!suchmaschine::adressen::http(adresse)) {
    _melden(t(u"Die Suchseite ließ sich nicht laden."_s), Art::fehler);
    return;
  }
  _melden(t(u"Suche läuft: {begriff}"_s).replace(u"{begriff}"_s, text));
  // Set before loading, since _geladen() ignores a page that no flag announces.
  _warte_auf_treffer = true;
  _laden(adresse);
}

// Takes a finished page as the search page only while one is awaited. The flag is cleared at once,
// so a second finished signal, after a redirect for instance, does not start another reading.
void SuchDialog::_geladen(bool ok) {
  if (!_warte_auf_treffer) return;
  _warte_auf_treffer = false;
  if (!ok) {
    _melden(t(u"Die Suchseite ließ sich nicht laden."_s), Art::fehler);
    return;
  }
  // The new number switches off the guard timer of _laden() and marks the delayed reading below.
  const int runde = ++_runde;
  const int warte = db->einstellung(einstellungstabelle::warte_ms);
  // Many shops build their hits by script after the page has loaded, so reading at once could find
  // none.
  QTimer::singleShot(suchen::lese_wartezeit(warte), this, fenster::grenze(this, db, [this, runde] {
                       if (runde == _runde) _treffer_lesen();
                     }));
}

// Looks the template up again for the shop selected at this moment and ends without a message when
// there is none or the page is gone.
void SuchDialog::_treffer_lesen() {
  const std::optional<Suchvorlage> vorlage = domain().isEmpty() ? std::nullopt : db->suchvorlage_holen(domain());
  if (!vorlage || !_seite) return;
  // The number is only remembered here, not raised. If something else is loaded before the script
  // answers, the answer no longer matches and is dropped.
  const int runde = _runde;
  webjs::mit_wache(_seite, webjs::treffer_lesen_js(*vorlage, HOECHSTENS), lese_wache_ms, this,
                   fenster::grenze(this, db, [this, runde](const QString& antwort) {
                     if (runde == _runde) _treffer_bewerten(antwort);
                   }));
}

// Turns the script's answer into scored hits, fills the table and sums the result up in the
// status. An empty answer clears the previous hits as well, so that none from an earlier search
// remain selectable.
void SuchDialog::_treffer_bewerten(const QString& antwort) {
  const std::vector<nlohmann::ordered_json> roh = webjs::treffer_aus_json(antwort, HOECHSTENS);
  if (roh.empty()) {
    _melden(t(u"Es wurden keine Treffer gelesen. Entweder gibt es keine Ergebnisse, oder der Shop hat seine Suchseite "
              u"geändert – dann über „Suche einrichten …“ neu markieren."_s),
            Art::warnung);
    treffer.clear();
    _tabelle_fuellen();
    btn_pruefen->setEnabled(false);
    return;
  }
  // Collected separately and moved over when complete: if preparing one hit throws, the previous
  // list is still whole.
  std::vector<Treffer> aufbereitet;
  for (const nlohmann::ordered_json& zeile : roh) aufbereitet.push_back(suchen::aufbereiten(zeile));
  treffer = std::move(aufbereitet);
  // Must come before the summary: the scores do not exist until then, and the code below takes the
  // first hit as the best.
  _treffer_neu_bewerten();

  // Looks at the first five hits. One address among them is enough to offer the check, and the
  // hits without an EAN are counted for the hint below.
  bool pruefbar = false;
  int ohne_ean = 0;
  for (std::size_t i = 0; i < treffer.size() && i < 5; ++i) {
    if (!text_von(treffer[i], "url").isEmpty()) pruefbar = true;
    if (text_von(treffer[i], "ean").isEmpty()) ++ohne_ean;
  }
  btn_pruefen->setEnabled(pruefbar);
  const QString anzahl = QString::number(treffer.size());
  const int beste = punkte_von(treffer.front());
  const QString punkte = QString::number(beste);
  QString text;
  Art art = Art::gut;
  // From 90 points the hit is called very good, from 70 to 89 the user is asked to look, and below
  // 70 the message becomes a warning. So 92, 75 and 40 lead to three different texts.
  if (beste >= 90)
    text = t(u"{anzahl} Treffer – der beste passt sehr gut ({punkte} Punkte)."_s);
  else if (beste >= 70)
    text = t(u"{anzahl} Treffer – bester Vorschlag {punkte} Punkte. Bitte kurz prüfen."_s);
  else {
    text = t(u"{anzahl} Treffer, aber keiner passt sicher (bester: {punkte} Punkte). Anderen Suchbegriff versuchen oder "
             u"„Top-Treffer genau prüfen“."_s);
    art = Art::warnung;
  }
  // {anzahl} stands for all hits here, but in the hint below for those without an EAN, for example
  // 12 and 3. That is why each text is filled in separately.
  text.replace(u"{anzahl}"_s, anzahl).replace(u"{punkte}"_s, punkte);
  if (beste < 90 && ohne_ean > 0)
    text += u"  "_s + t(u"In der Trefferliste steht bei {anzahl} der besten Treffer keine EAN – „Top-Treffer genau "
                        u"prüfen“ holt sie von den Produktseiten."_s)
                          .replace(u"{anzahl}"_s, QString::number(ohne_ean));
  _melden(text, art);
}

// Scores all hits, hidden ones included, and then adds the stored decisions. It serves new hits,
// the end of the product page check and a changed dictionary.
void SuchDialog::_treffer_neu_bewerten() {
  treffer = matcher::treffer_bewerten(_artikel_fuer_wertung(), treffer);
  // Decisions belong to the article number and the selected shop, so the same hit can be judged
  // differently for another article.
  const std::map<QString, QString> entscheidungen =
      db->match_entscheidungen(Datenbank::_wert(artikel, u"eigene_nummer"_s, QString()).text(), domain());
  for (Treffer& eintrag : treffer) {
    const auto gefunden = entscheidungen.find(suchen::entscheidungsschluessel(eintrag));
    // Written for each hit, also as an empty text, so that no earlier mark survives.
    eintrag["entscheidung"] = gefunden == entscheidungen.end() ? std::string() : u8(gefunden->second);
  }
  _tabelle_fuellen();
}

// Rebuilds `_sichtbar` and the table together, so that table row n is `_sichtbar` entry n.
// Rejected hits are left out unless the box is ticked. They stay in `treffer`, so ticking it
// brings them back without a new search.
void SuchDialog::_tabelle_fuellen() {
  // Selection signals during the rebuild would meet a half-filled table. The buttons are updated
  // once at the end instead.
  const QSignalBlocker sperre(tabelle);
  _sichtbar.clear();
  for (const Treffer& eintrag : treffer)
    if (abgelehnte_zeigen->isChecked() || text_von(eintrag, "entscheidung") != u"abgelehnt"_s)
      _sichtbar.push_back(eintrag);
  tabelle->clearContents();
  tabelle->setRowCount(static_cast<int>(_sichtbar.size()));
  for (int zeile = 0; zeile < static_cast<int>(_sichtbar.size()); ++zeile) {
    const Treffer& eintrag = _sichtbar[static_cast<std::size_t>(zeile)];
    const int punkte = punkte_von(eintrag);
    QStringList gruende;
    if (const auto g = eintrag.find("gruende"); g != eintrag.end() && g->is_array())
      for (const auto& grund : *g)
        if (grund.is_string()) gruende << QString::fromStdString(grund.get<std::string>());
    const QString inhalt = einheiten::als_text(inhalt_von(eintrag));
    const QStringList zellen{QString::number(punkte), t(text_von(eintrag, "stufe")), text_von(eintrag, "titel"),
                             suchen::preistext(eintrag), inhalt.isEmpty() ? STRICH : inhalt,
                             gruende.join(u" · "_s)};
    const QString entscheidung = text_von(eintrag, "entscheidung");
    // From 70 points the good colour is used, from 45 to 69 the warning colour, below that the
    // error colour. 45 is also the limit under which treffer_uebernehmen() asks back.
    const QString wertfarbe = punkte >= 70 ? farben.gut : punkte >= 45 ? farben.warnung : farben.fehler;
    for (int spalte = 0; spalte < zellen.size(); ++spalte) {
      auto* zelle = new QTableWidgetItem(zellen[spalte]);  // items show plain text
      if (spalte == SP_PUNKTE) zelle->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // A rejection outranks the score: the whole row turns quiet, even with 95 points.
      if (entscheidung == u"abgelehnt"_s)
        zelle->setForeground(QColor(farben.schrift_leise));
      else if (spalte == SP_PUNKTE || spalte == SP_BEWERTUNG)
        zelle->setForeground(QColor(wertfarbe));
      if (entscheidung == u"bestaetigt"_s) {
        QFont schrift = zelle->font();
        schrift.setBold(true);
        zelle->setFont(schrift);
      }
      if (spalte == SP_TITEL) {
        const QString url = text_von(eintrag, "url");
        zelle->setToolTip(layouthilfe::tipp(url.isEmpty() ? zellen[spalte] : zellen[spalte] + u'\n' + url));
      }
      tabelle->setItem(zeile, spalte, zelle);
    }
  }
  // Measures the columns before the modes are set. Title and reasons then share the remaining
  // width, while the others keep the measured width and can still be dragged.
  tabelle->resizeColumnsToContents();
  for (int spalte = 0; spalte < tabelle->columnCount(); ++spalte)
    tabelle->horizontalHeader()->setSectionResizeMode(
        spalte, spalte == SP_TITEL || spalte == SP_BEGRUENDUNG ? QHeaderView::Stretch : QHeaderView::Interactive);
  // Preselects the first visible hit, so it can be accepted straight away.
  if (!_sichtbar.empty()) tabelle->selectRow(0);
  // Called by hand because the blocker swallows the signal of selectRow(). With an empty table
  // this is what disables the buttons.
  _auswahl_geaendert();
}

// Returns a copy, which stays valid while a question is open or the table is being refilled.
std::optional<Treffer> SuchDialog::_gewaehlt() const {
  const QList<QTableWidgetItem*> gewaehlt = tabelle->selectedItems();
  if (gewaehlt.isEmpty()) return std::nullopt;
  const int zeile = gewaehlt.first()->row();
  if (zeile < 0 || zeile >= static_cast<int>(_sichtbar.size())) return std::nullopt;
  return _sichtbar[static_cast<std::size_t>(zeile)];
}

// Accepting and opening need an address. Rejecting does not, since the decision can be stored
// under the title.
void SuchDialog::_auswahl_geaendert() {
  const std::optional<Treffer> eintrag = _gewaehlt();
  const bool mit_url = eintrag && !text_von(*eintrag, "url").isEmpty();
  btn_uebernehmen->setEnabled(mit_url);
  btn_oeffnen->setEnabled(mit_url);
  btn_ablehnen->setEnabled(eintrag.has_value());
}

// Collects the pages to visit from the first four visible rows. Hits already checked are skipped
// without later rows moving up: if rows 1 and 2 are done, only 3 and 4 are visited. The addresses
// are noted here, so the list stays fixed while the pages load.
void SuchDialog::top_treffer_pruefen() {
  _pruefliste.clear();
  for (std::size_t i = 0; i < _sichtbar.size() && i < PRUEF_HOECHSTENS; ++i) {
    const QString url = text_von(_sichtbar[i], "url");
    const auto geprueft = _sichtbar[i].find("geprueft");
    if (!url.isEmpty() && !(geprueft != _sichtbar[i].end() && geprueft->is_boolean() && geprueft->get<bool>()))
      _pruefliste << url;
  }
  if (_pruefliste.isEmpty()) {
    _melden(t(u"Es gibt keine Treffer, die geprüft werden könnten."_s), Art::warnung);
    return;
  }
  _pruef_nummer = 0;
  _pruef_gefunden = 0;
  // Both stay locked until _pruefung_fertig(), because a search shares the view and the round
  // number with the check.
  btn_pruefen->setEnabled(false);
  btn_suchen->setEnabled(false);
  _naechsten_pruefen();
}

// One step of the chain: loads the next page, or finishes when the list is used up. It is reached
// again through timers after each page, whether that page could be read or not.
void SuchDialog::_naechsten_pruefen() {
  if (_pruef_nummer >= _pruefliste.size()) {
    _pruefung_fertig();
    return;
  }
  const QString url = _pruefliste[_pruef_nummer];
  QString titel;
  for (const Treffer& eintrag : treffer)
    if (text_von(eintrag, "url") == url) titel = text_von(eintrag, "titel");
  _melden(t(u"Prüfe Produktseite {nummer} von {anzahl}: {titel}"_s)
              .replace(u"{nummer}"_s, QString::number(_pruef_nummer + 1))
              .replace(u"{anzahl}"_s, QString::number(_pruefliste.size()))
              .replace(u"{titel}"_s, texte::anfang(titel, 60)));
  // Sets exactly one flag before loading, so the finished page goes to _detailseite_geladen().
  _warte_auf_detail = true;
  _warte_auf_treffer = false;
  _laden(url);
}

// Called by the finished signal and by the guard timer. The timer brings the number of its own
// load, so a late one cannot end the wait for a later page.
void SuchDialog::_detailseite_geladen(bool ok, int runde) {
  if (!_warte_auf_detail || runde != _runde) return;
  _warte_auf_detail = false;
  const int neue_runde = ++_runde;
  if (!ok) {
    // A page that failed is passed over and not marked as checked, so a later check can try it
    // again.
    ++_pruef_nummer;
    QTimer::singleShot(PRUEF_PAUSE_FEHLER_MS, this, fenster::grenze(this, db, [this, neue_runde] {
                         if (neue_runde == _runde) _naechsten_pruefen();
                       }));
    return;
  }
  const int warte = db->einstellung(einstellungstabelle::warte_ms);
  QTimer::singleShot(suchen::detail_wartezeit(warte), this, fenster::grenze(this, db, [this, neue_runde] {
                       // Tested after the wait and once more when the script answers, since the
                       // user may have gone on in either interval.
                       if (neue_runde != _runde || !_seite) return;
                       webjs::mit_wache(_seite, webjs::detail_merkmale_js(), lese_wache_ms, this,
                                        fenster::grenze(this, db, [this, neue_runde](const QString& antwort) {
                                          if (neue_runde == _runde) _detail_uebernehmen(antwort);
                                        }));
                     }));
}

// Adds what the product page revealed to the hit with this address and moves on to the next page.
// Scores and table stay unchanged until _pruefung_fertig(), so the rows do not jump about during
// the check.
void SuchDialog::_detail_uebernehmen(const QString& antwort) {
  const webjs::Detailmerkmale merkmale = webjs::Detailmerkmale::aus_json(antwort);
  const QString url = _pruef_nummer < _pruefliste.size() ? _pruefliste[_pruef_nummer] : QString();
  for (Treffer& eintrag : treffer) {
    if (url.isEmpty() || text_von(eintrag, "url") != url) continue;
    // Set even if the page yielded nothing, so that it is not visited again.
    eintrag["geprueft"] = true;
    // The EAN of the product page replaces the one from the hit list, whereas article number and
    // brand only fill gaps.
    if (!merkmale.ean.isEmpty()) {
      eintrag["ean"] = u8(merkmale.ean);
      eintrag["quelle_merkmale"] = u8(merkmale.quelle.isEmpty() ? u"Produktseite"_s : merkmale.quelle);
      ++_pruef_gefunden;
    }
    if (!merkmale.sku.isEmpty() && text_von(eintrag, "artikelnummer").isEmpty())
      eintrag["artikelnummer"] = u8(merkmale.sku);
    if (!merkmale.marke.isEmpty() && text_von(eintrag, "marke").isEmpty()) eintrag["marke"] = u8(merkmale.marke);
    // The longer title wins: one of 60 characters replaces one of 24, a shorter or equally long
    // one does not.
    if (merkmale.titel.size() > text_von(eintrag, "titel").size()) eintrag["titel"] = u8(merkmale.titel);
    break;
  }
  ++_pruef_nummer;
  const int runde = ++_runde;
  QTimer::singleShot(PRUEF_PAUSE_MS, this, fenster::grenze(this, db, [this, runde] {
                       if (runde == _runde) _naechsten_pruefen();
                     }));
}

// Unlocks the buttons, scores with the new features and reports. The score in the message is read
// after the new scoring, which may have put another hit first.
void SuchDialog::_pruefung_fertig() {
  btn_pruefen->setEnabled(true);
  // The shop can have been changed during the check, so the template is looked up again instead of
  // simply enabling the button.
  btn_suchen->setEnabled(!domain().isEmpty() && db->suchvorlage_holen(domain()).has_value());
  _treffer_neu_bewerten();
  if (_pruef_gefunden > 0)
    _melden(t(u"{anzahl} EAN von den Produktseiten gelesen – neu bewertet. Bester Treffer jetzt {punkte} Punkte."_s)
                .replace(u"{anzahl}"_s, QString::number(_pruef_gefunden))
                .replace(u"{punkte}"_s, QString::number(treffer.empty() ? 0 : punkte_von(treffer.front()))),
            Art::gut);
  else
    _melden(t(u"Auf den Produktseiten stand keine EAN. Die Bewertung stützt sich weiter auf Bezeichnung, Marke und "
              u"Inhalt."_s),
            Art::warnung);
}

void SuchDialog::treffer_oeffnen() {
  const std::optional<Treffer> eintrag = _gewaehlt();
  if (!eintrag) return;
  const QString url = text_von(*eintrag, "url");
  if (!suchmaschine::adressen::http(url)) return;
  // Otherwise the product page would be taken for the awaited search page and searched for hits.
  _warte_auf_treffer = false;
  // Drops a reading that is still waiting for its timer or its script.
  ++_runde;
  ansicht->load(QUrl(url));
}

// Stores the rejection and marks the hits in memory without scoring again. The row disappears from
// the table unless rejected hits are shown.
void SuchDialog::treffer_ablehnen() {
  const std::optional<Treffer> eintrag = _gewaehlt();
  if (!eintrag) return;
  const QString schluessel = suchen::entscheidungsschluessel(*eintrag);
  db->match_merken(Datenbank::_wert(artikel, u"eigene_nummer"_s, QString()).text(), domain(), schluessel,
                   u"abgelehnt"_s, text_von(*eintrag, "titel"), punkte_von(*eintrag));
  // Hits with the same key are marked together, just as the stored decision will apply to all of
  // them in the next search.
  for (Treffer& t_ : treffer)
    if (suchen::entscheidungsschluessel(t_) == schluessel) t_["entscheidung"] = "abgelehnt";
  _tabelle_fuellen();
  _melden(t(u"Treffer abgelehnt – er wird künftig nicht mehr vorgeschlagen."_s));
}

// Stores the confirmation, puts the result into `uebernommen` for the caller and closes the dialog
// as accepted. Answering the question with anything but Yes stores nothing and leaves the dialog
// open.
void SuchDialog::treffer_uebernehmen() {
  const std::optional<Treffer> eintrag = _gewaehlt();
  if (!eintrag) return;
  const QString url = text_von(*eintrag, "url");
  if (!suchmaschine::adressen::http(url)) return;
  const int punkte = punkte_von(*eintrag);
  const QString titel = text_von(*eintrag, "titel");
  // 44 points lead to the question, 45 do not.
  if (punkte < 45) {
    const QString frage = t(u"Dieser Treffer erreicht nur {punkte} Punkte ({stufe})."_s)
                              .replace(u"{punkte}"_s, QString::number(punkte))
                              .replace(u"{stufe}"_s, t(text_von(*eintrag, "stufe"))) +
                          u"\n\n"_s + titel + u"\n\n"_s + t(u"Trotzdem als Wettbewerbsquelle übernehmen?"_s);
    if (rueckfrage::frage(this, t(u"Unsicherer Treffer"_s), frage) != QMessageBox::Yes) return;
  }
  // The address is not empty here, so it equals the key that entscheidungsschluessel() will form
  // when looking the decision up.
  db->match_merken(Datenbank::_wert(artikel, u"eigene_nummer"_s, QString()).text(), domain(), url, u"bestaetigt"_s,
                   titel, punkte);
  nlohmann::ordered_json ergebnis;
  ergebnis["url"] = u8(url);
  ergebnis["titel"] = u8(titel);
  ergebnis["punkte"] = punkte;
  ergebnis["domain"] = u8(domain());
  const auto preis = eintrag->find("preis");
  // The key is present in any case, with null when no price was read.
  ergebnis["preis"] = preis != eintrag->end() && preis->is_number() ? *preis : nlohmann::ordered_json();
  uebernommen = ergebnis;
  accept();
}

// Opens the dictionary dialog, or calls `woerterbuch_tuer` in its place if one is set, and
// continues only if something was changed.
void SuchDialog::woerterbuch_pflegen() {
  const QString probetext = Datenbank::_wert(artikel, u"bezeichnung"_s, QString()).text();
  bool geaendert = false;
  if (woerterbuch_tuer) {
    geaendert = woerterbuch_tuer(this, db, probetext);
  } else {
    AbkuerzungenDialog woerterbuch(db, this, {}, probetext);
    woerterbuch.exec();
    geaendert = woerterbuch.geaendert;
  }
  if (!geaendert) return;
  // The terms are formed with the dictionary, so the old ones are outdated and the count starts
  // again at the first.
  _begriffe = matcher::suchbegriffe(_artikel_fuer_wertung());
  _begriff_nummer = 0;
  if (!_begriffe.isEmpty()) begriff->setText(_begriffe.front());
  // The hits in memory are scored again with the new dictionary; the shop's page need not be
  // loaded for that.
  if (!treffer.empty()) _treffer_neu_bewerten();
  _melden(t(u"Wörterbuch geändert – Suchbegriffe neu gebildet."_s), Art::gut);
}

// Sets up the search for the selected shop. `dialog_tuer`, if set, decides the outcome instead of
// exec().
void SuchDialog::suche_einrichten() {
  const QString d = domain();
  if (d.isEmpty()) return;
  SuchvorlageDialog einrichtung(db, d, this, Datenbank::profil_von(artikel), dunkel);
  const int ergebnis = dialog_tuer ? dialog_tuer(einrichtung) : einrichtung.exec();
  if (ergebnis != QDialog::Accepted) return;
  // Comes before the message, because refilling writes a status of its own that would replace it.
  _shops_fuellen();
  _melden(t(u"Suche für {domain} eingerichtet."_s).replace(u"{domain}"_s, d), Art::gut);
}

// Shows a text in the colour of its kind and remembers the kind in `meldeart`.
void SuchDialog::_melden(const QString& text, Art art) {
  QString farbe;
  switch (art) {
    case Art::neutral: farbe = farben.akzent; break;
    case Art::gut: farbe = farben.gut; break;
    case Art::warnung: farbe = farben.warnung; break;
    case Art::fehler: farbe = farben.fehler; break;
  }
  // The rule names the object because QLabel is itself a QFrame: a plain QFrame rule would draw
  // the border around the label inside as well.
  status_rahmen->setStyleSheet(u"QFrame#such_status { border-left: 4px solid %1; }"_s.arg(farbe));
  status->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(farbe));
  status->setText(text);
  meldeart = art;
}

void SuchDialog::closeEvent(QCloseEvent* ereignis) {
  _seite_loesen();
  QDialog::closeEvent(ereignis);
}

// Cuts the dialog off from its page. Raising the number discards waiting timers and script
// answers, and the signal is disconnected before the stop, since an aborted load also reports as
// finished.
void SuchDialog::_seite_loesen() {
  ++_runde;
  _warte_auf_treffer = false;
  _warte_auf_detail = false;
  disconnect(ansicht, &QWebEngineView::loadFinished, this, nullptr);
  if (_seite) _seite->triggerAction(QWebEnginePage::Stop);
}

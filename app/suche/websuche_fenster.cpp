/*
 * Lets the user search the web for a product page and hands the chosen address and title back to
 * the caller. A search loads the engine's result page, waits a moment after the load, reads the
 * hits by script and fills the list; clicking a hit loads it on the right. Two members tie these
 * delayed steps together: `_wartet` says whether the next finished load belongs to a search, and
 * `_lauf` numbers the runs so that late timers and answers can be recognised. A result is set
 * either from a list row or from the open page, both just before the dialog accepts.
 */
#include "websuche_fenster.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <optional>

#include "browser.h"
#include "fenster.h"
#include "texte.h"
#include "layouthilfe.h"
#include "sprache.h"
#include "symbole.h"
#include "webjs.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

constexpr int LISTE_HOECHSTENS = 25;
const QString SYMBOLFARBE = u"#8a94a6"_s;
constexpr int SYMBOLGROESSE = 15;

// The label has no parent yet; the layout it is added to gives it one, and with that an owner.
QLabel* feldname(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setProperty("rolle", u"feldname"_s);
  return label;
}

// Gives nothing for a null item, which the list reports when its current row vanishes, and for a
// row without a stored hit. The exact type is checked because `value()` would otherwise yield a
// default-built Webtreffer that looks like a real one.
std::optional<Webtreffer> treffer_von(const QListWidgetItem* eintrag) {
  if (!eintrag) return std::nullopt;
  const QVariant daten = eintrag->data(WebsucheDialog::ROLLE_TREFFER);
  if (!daten.isValid() || daten.metaType() != QMetaType::fromType<Webtreffer>()) return std::nullopt;
  return daten.value<Webtreffer>();
}

}  // namespace

WebsucheDialog::WebsucheDialog(QWidget* parent, const QString& vorgabe, const QString& shop_vorgabe,
                               const QString& profil, const Farben* farben_, Datenbank* db_)
    : QDialog(parent), db(db_), farben(farben_ ? *farben_ : theme::HELL()) {
  setWindowTitle(t(u"Im Web nach der Produktseite suchen"_s));
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  resize(1180, 820);
  layouthilfe::fenster_groesse_merken(this, db, einstellungstabelle::websuche_fenster_groesse);

  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(12, 10, 12, 10);
  aussen->setSpacing(8);

  // ---- term, shop, engine ----
  auto* oben = new QHBoxLayout;
  begriff = new QLineEdit(vorgabe);
  begriff->setObjectName(u"begriff"_s);
  begriff->setPlaceholderText(t(u"z. B. Pommes Frites Julienne 2,5 kg"_s));
  begriff->setClearButtonEnabled(true);
  oben->addWidget(begriff, 1);
  oben->addWidget(feldname(t(u"nur Shop:"_s)));
  shop = new QLineEdit(shop_vorgabe);
  shop->setObjectName(u"shop"_s);
  shop->setPlaceholderText(t(u"z. B. feinkost-muster.de"_s));
  shop->setMaximumWidth(210);
  shop->setToolTip(
      t(u"Optional. Eingetragen sucht das Programm nur innerhalb dieses Shops – das trifft die Produktseite deutlich sicherer."_s));
  oben->addWidget(shop);
  maschine = new QComboBox;
  maschine->setObjectName(u"maschine"_s);
  // The name serves as label and as item data; `suchen()` reads the data to choose the engine.
  for (const websuche::Maschine& m : websuche::MASCHINEN()) maschine->addItem(m.name, m.name);
  maschine->setCurrentIndex(0);
  maschine->setToolTip(t(u"DuckDuckGo lässt sich am zuverlässigsten auslesen."_s) + u'\n' +
                       t(u"Google und Bing wehren sich häufiger – dann bleibt die Trefferseite stehen und der Treffer wird von Hand angeklickt."_s));
  theme::klappliste_einrichten(maschine);
  oben->addWidget(maschine);
  btn_suchen = new QPushButton(t(u"Suchen"_s));
  btn_suchen->setObjectName(u"suchen"_s);
  btn_suchen->setProperty("rolle", u"haupt"_s);
  oben->addWidget(btn_suchen);
  btn_gross = new QPushButton(t(u"Seite groß"_s));
  btn_gross->setObjectName(u"gross"_s);
  btn_gross->setCheckable(true);
  btn_gross->setIcon(symbole::symbol(u"vollbild"_s, SYMBOLFARBE, SYMBOLGROESSE));
  btn_gross->setIconSize(QSize(SYMBOLGROESSE, SYMBOLGROESSE));
  btn_gross->setToolTip(
      t(u"Blendet die Trefferliste aus, damit die Webseite die ganze Breite nutzt. Erneut klicken bringt die Liste zurück."_s));
  oben->addWidget(btn_gross);
  aussen->addLayout(oben);

  // ---- hit list | result page ----
  teiler = new QSplitter(Qt::Horizontal);
  teiler->setObjectName(u"teiler"_s);
  linke_seite = new QWidget;
  auto* links = new QVBoxLayout(linke_seite);
  links->setContentsMargins(0, 0, 6, 0);
  links->setSpacing(4);
  links->addWidget(feldname(t(u"Gefundene Seiten"_s)));
  liste = new QListWidget;
  liste->setObjectName(u"liste"_s);
  liste->setToolTip(t(u"Einfacher Klick zeigt die Seite rechts, Doppelklick übernimmt sie."_s));
  links->addWidget(liste, 1);
  beschraenken = new QCheckBox(t(u"Treffer auf den Shop oben beschränken"_s));
  beschraenken->setObjectName(u"beschraenken"_s);
  // Without a given shop the box starts unticked, so a shop typed in later takes effect only once
  // the user ticks it.
  beschraenken->setChecked(!shop_vorgabe.isEmpty());
  links->addWidget(beschraenken);
  ansicht = new QWebEngineView;
  ansicht->setObjectName(u"ansicht"_s);
  // No page comes back when the profile cannot be created, for example while the application shuts
  // down. The view then keeps its own page, and `_lesen_starten()` ends early because `_seite` is
  // null.
  _seite = browser::bedienseite(ansicht, profil);
  if (_seite) ansicht->setPage(_seite);
  teiler->addWidget(linke_seite);
  teiler->addWidget(ansicht);
  teiler->setStretchFactor(0, 2);
  teiler->setStretchFactor(1, 5);
  teiler->setSizes({360, 800});
  layouthilfe::teiler_merken(teiler, db, einstellungstabelle::websuche_teiler, {360, 800});
  aussen->addWidget(teiler, 1);

  // ---- status ----
  status_rahmen = new QFrame;
  status_rahmen->setObjectName(u"websuche_status"_s);
  status_rahmen->setProperty("rolle", u"statusfeld"_s);
  auto* status_layout = new QVBoxLayout(status_rahmen);
  status_layout->setContentsMargins(12, 8, 12, 8);
  status = new QLabel;
  status->setObjectName(u"status"_s);
  status->setTextFormat(Qt::PlainText);  // carries the term and shops' host names
  status->setWordWrap(true);
  status_layout->addWidget(status);
  aussen->addWidget(status_rahmen);

  // ---- bottom row ----
  auto* unten = new QHBoxLayout;
  btn_uebernehmen = new QPushButton(t(u"Diese Seite übernehmen"_s));
  btn_uebernehmen->setObjectName(u"uebernehmen"_s);
  btn_uebernehmen->setToolTip(t(u"Nimmt die Adresse der Seite, die gerade rechts steht."_s) + u'\n' +
                              t(u"Der Weg, wenn sich eine Suchmaschine nicht auslesen lässt: Treffer rechts anklicken, dann hier drücken."_s));
  unten->addWidget(btn_uebernehmen);
  unten->addStretch(1);
  auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Cancel);
  QPushButton* abbrechen = knoepfe->button(QDialogButtonBox::Cancel);
  abbrechen->setText(t(u"Abbrechen"_s));
  abbrechen->setObjectName(u"abbrechen"_s);
  unten->addWidget(knoepfe);
  aussen->addLayout(unten);

  // Return in the term field searches; no button may take it as the dialog's default.
  for (QPushButton* knopf : {btn_suchen, btn_gross, btn_uebernehmen, abbrechen}) {
    knopf->setAutoDefault(false);
    knopf->setDefault(false);
  }

  // Every slot runs behind the windows' boundary.
  const auto sicher = [this](auto tun) { return fenster::grenze(this, db, std::move(tun)); };
  // The connections come after all controls are built and filled, so choosing the first engine
  // above does not already call a handler.
  connect(btn_suchen, &QPushButton::clicked, this, sicher([this] { suchen(); }));
  connect(begriff, &QLineEdit::returnPressed, this, sicher([this] { suchen(); }));
  connect(liste, &QListWidget::currentItemChanged, this,
          sicher([this](QListWidgetItem* aktuell, QListWidgetItem*) { _treffer_zeigen(aktuell); }));
  // The first click of a double click may already have made the row current and begun loading it;
  // taking the hit does not depend on that load.
  connect(liste, &QListWidget::itemDoubleClicked, this,
          sicher([this](QListWidgetItem* eintrag) { _treffer_uebernehmen(eintrag); }));
  connect(btn_uebernehmen, &QPushButton::clicked, this, sicher([this] { seite_uebernehmen(); }));
  connect(maschine, &QComboBox::currentIndexChanged, this, sicher([this](int) { _maschine_gewechselt(); }));
  connect(btn_gross, &QPushButton::toggled, this, sicher([this](bool an) { _seite_gross_schalten(an); }));
  connect(ansicht, &QWebEngineView::loadFinished, this, sicher([this](bool ok) { _geladen(ok); }));
  connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);

  _melden(t(u"Suchbegriff eintragen und „Suchen“ drücken."_s));
  // The timer fires from the event loop, after the constructor has returned, and lapses if the
  // dialog is destroyed first. A term of blanks alone passes this test but ends in the warning of
  // `suchen()`.
  if (!vorgabe.isEmpty()) QTimer::singleShot(start_verzoegerung_ms, this, sicher([this] { suchen(); }));
}

// The page runs its pending script callbacks while the dialog's children are torn down: a
// new run count makes them find nothing current.
WebsucheDialog::~WebsucheDialog() { ++_lauf; }

// Both early exits come before the run number changes, so a rejected attempt leaves the current
// list and any running search as they are.
void WebsucheDialog::suchen() {
  const QString text = texte::trimmen(begriff->text());
  if (text.isEmpty()) {
    _melden(t(u"Bitte einen Suchbegriff eintragen."_s), Art::warnung);
    begriff->setFocus();
    return;
  }
  const QString nur = beschraenken->isChecked() ? texte::trimmen(shop->text()) : QString();
  const QString ziel = websuche::adresse_bauen(maschine->currentData().toString(), text, nur);
  if (ziel.isEmpty()) return;
  const int lauf = ++_lauf;
  liste->clear();
  _melden(t(u"Suche läuft: {begriff}"_s).replace(u"{begriff}"_s, text));
  // Set before the load starts, because `_geladen()` ignores a finished load that nobody waits
  // for.
  _wartet = true;
  ansicht->load(QUrl(ziel));
  // A result page that never finishes must not leave the dialog waiting for ever. The load is
  // not stopped: stopping reports a failed load later, which would end the user's next search;
  // the next navigation replaces the hanging one without a report.
  QTimer::singleShot(lade_wache_ms, this, [this, lauf] {
    // The watch acts only if its own search is still open. If search 4 is waiting and the user
    // clicks a hit, the run becomes 5 and the watch of 4 does nothing. Once it has fired, a late
    // finish of the page is no longer read, as `_wartet` is false.
    if (lauf != _lauf || !_wartet) return;
    _wartet = false;
    _melden(t(u"Die Suchseite ließ sich nicht laden."_s), Art::fehler);
  });
}

// The view also reports loads of clicked hits and of links followed on the page. Only the first
// one after a search counts; the flag is cleared at once so that the following ones pass by.
void WebsucheDialog::_geladen(bool ok) {
  if (!_wartet) return;
  _wartet = false;
  if (!ok) {
    _melden(t(u"Die Suchseite ließ sich nicht laden."_s), Art::fehler);
    return;
  }
  const int lauf = _lauf;
  // Taken from the view rather than from the requested address, so redirects during the load are
  // already included when `_lesen_starten()` compares.
  _gelesen_bei = ansicht->url();
  QTimer::singleShot(lese_verzoegerung_ms, this, fenster::grenze(this, db, [this, lauf] { _lesen_starten(lauf); }));
}

void WebsucheDialog::_lesen_starten(int lauf) {
  // The run is checked again here because a new search or a clicked hit may have come during the
  // delay.
  if (lauf != _lauf || !_seite) return;
  // The user went on from the result page in the meantime: that page is not a result list.
  if (_seite->url() != _gelesen_bei) {
    // Empty data takes the normal display path, so the list and the status line are settled and
    // the message about a running search does not stay.
    _treffer_anzeigen({});
    return;
  }
  webjs::mit_wache(_seite, websuche::treffer_lesen_js(), lese_wache_ms, this,
                   fenster::grenze(this, db, [this, lauf](const QString& antwort) {
                     // The script answers asynchronously, so the check at the start of the reading
                     // is not enough: an old answer would overwrite the list of a newer search.
                     if (lauf == _lauf) _treffer_anzeigen(antwort);
                   }));
}

void WebsucheDialog::_treffer_anzeigen(const QString& rohdaten) {
  // The limit is applied before the shop filter, which picks from these rows and does not fetch
  // further ones to fill the gaps.
  std::vector<Webtreffer> zeilen = websuche::treffer_auswerten(rohdaten, LISTE_HOECHSTENS);
  // Read afresh from the field, so a change made while the page loaded counts. Both sides are
  // lower-cased and a part of the host is enough: "Muster" matches "feinkost-muster.de".
  const QString filter = texte::klein(texte::trimmen(shop->text()));
  if (!filter.isEmpty() && beschraenken->isChecked()) {
    std::vector<Webtreffer> passend;
    for (const Webtreffer& zeile : zeilen)
      if (texte::klein(zeile.shop).contains(filter)) passend.push_back(zeile);
    // A filter that leaves nothing would hide hits the engine found; then all stay.
    if (!passend.empty()) zeilen = std::move(passend);
  }
  liste->clear();
  for (const Webtreffer& zeile : zeilen) {
    auto* eintrag = new QListWidgetItem(zeile.titel + u'\n' + zeile.shop);
    eintrag->setData(ROLLE_TREFFER, QVariant::fromValue(zeile));
    eintrag->setToolTip(layouthilfe::tipp(zeile.url));  // addresses come from result pages
    liste->addItem(eintrag);
  }
  if (!zeilen.empty()) {
    _melden(zeilen.size() == 1
                ? t(u"1 Seite gefunden. Anklicken zeigt sie rechts, Doppelklick übernimmt die Adresse."_s)
                : t(u"{anzahl} Seiten gefunden. Anklicken zeigt sie rechts, Doppelklick übernimmt die Adresse."_s)
                      .replace(u"{anzahl}"_s, QString::number(zeilen.size())),
            Art::gut);
  } else {
    // Reached only when the evaluation itself gave no rows, since the shop filter never empties
    // the list.
    _melden(t(u"Diese Suchmaschine gibt ihre Trefferliste nicht heraus – bei Google und Bing kommt das regelmäßig vor. Rechts den passenden Treffer anklicken und unten „Diese Seite übernehmen“ drücken, oder oben auf DuckDuckGo umstellen."_s),
            Art::warnung);
  }
}

// Clearing the list can call this with a null item, which ends here without touching the run.
void WebsucheDialog::_treffer_zeigen(QListWidgetItem* aktuell) {
  const auto treffer = treffer_von(aktuell);
  if (!treffer) return;
  // Ends the waiting before the hit loads; otherwise its finished load would be taken for a result
  // page and read for hits. The new run number also drops a pending reading, which would replace
  // the list the user is choosing from.
  _wartet = false;
  ++_lauf;
  if (!websuche::brauchbar(treffer->url)) return;
  ansicht->load(QUrl(treffer->url));
  _melden(t(u"{name} – mit Doppelklick übernehmen."_s).replace(u"{name}"_s, treffer->shop));
}

void WebsucheDialog::_treffer_uebernehmen(QListWidgetItem* eintrag) {
  const auto treffer = treffer_von(eintrag);
  if (!treffer || !websuche::brauchbar(treffer->url)) return;
  // Both results must be in place before `accept()`, since the caller may read them as soon as the
  // dialog reports acceptance.
  adresse = treffer->url;
  titel = treffer->titel;
  accept();
}

void WebsucheDialog::seite_uebernehmen() {
  const QUrl offen = ansicht->url();
  // The encoded form keeps the address plain ASCII: an "ö" in the path becomes "%C3%B6".
  const QString url = offen.toString(QUrl::FullyEncoded);
  if (!websuche::brauchbar(url)) {
    _melden(t(u"Rechts steht noch die Trefferliste der Suchmaschine. Bitte zuerst den gewünschten Treffer anklicken."_s),
            Art::warnung);
    return;
  }
  // Without a <title> the engine reports the address as the title; that is no title.
  QString name = texte::trimmen(ansicht->title());
  if (name == url || name == offen.toString() || name == offen.toString(QUrl::RemoveScheme).mid(2)) name.clear();
  adresse = url;
  titel = name;
  accept();
}

void WebsucheDialog::_maschine_gewechselt() {
  // A blank term is caught here so that merely switching engines does not raise the warning of
  // `suchen()`.
  if (texte::trimmen(begriff->text()).isEmpty() || liste->count() == 0) return;
  suchen();
}

void WebsucheDialog::_melden(const QString& text, Art art) {
  QString farbe;
  // There is no default branch: a new Art needs its own case, or the colour stays empty and both
  // style sheets become invalid.
  switch (art) {
    case Art::neutral: farbe = farben.akzent; break;
    case Art::gut: farbe = farben.gut; break;
    case Art::warnung: farbe = farben.warnung; break;
    case Art::fehler: farbe = farben.fehler; break;
  }
  // The object name in the selector matters: QLabel derives from QFrame, so a bare "QFrame" rule
  // would draw the border around the inner label too.
  status_rahmen->setStyleSheet(u"QFrame#websuche_status { border-left: 4px solid %1; }"_s.arg(farbe));
  status->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(farbe));
  status->setText(text);
  meldeart = art;
}

void WebsucheDialog::_seite_gross_schalten(bool an) {
  // Hides the whole left half including the restriction box, whose state still applies to searches
  // started meanwhile. The button then names what the next click does.
  linke_seite->setVisible(!an);
  if (an) {
    btn_gross->setText(t(u"Liste zeigen"_s));
    btn_gross->setIcon(symbole::symbol(u"pfeil_links"_s, SYMBOLFARBE, SYMBOLGROESSE));
  } else {
    btn_gross->setText(t(u"Seite groß"_s));
    btn_gross->setIcon(symbole::symbol(u"vollbild"_s, SYMBOLFARBE, SYMBOLGROESSE));
  }
}

void WebsucheDialog::closeEvent(QCloseEvent* ereignis) {
  // Detaching comes before the base class handles the closing, so the page is already cut off when
  // the window goes.
  _seite_loesen();
  QDialog::closeEvent(ereignis);
}

void WebsucheDialog::_seite_loesen() {
  // Nothing the page still does may reach the dialog once its window closes.
  ++_lauf;
  _wartet = false;
  // Disconnected before the stop below, because stopping can itself report a failed load.
  disconnect(ansicht, &QWebEngineView::loadFinished, this, nullptr);
  if (_seite) _seite->triggerAction(QWebEnginePage::Stop);
}

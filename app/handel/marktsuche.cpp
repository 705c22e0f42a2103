/*
 * Builds the window that compares one search term across retailers and keeps its tick list, status
 * rows, messages and loading cover in step with the store and the run. The constructor creates the
 * widgets, connects them once the country and sector boxes are filled, then loads options,
 * retailers and the browser page. A change of country or sector goes to the store first, and the
 * list is rebuilt from there, so the store and not the widgets decides what is listed. `_laeuft`
 * turns away changes during a run, and `_land_setzt` does so while the country box is being reset.
 * Closing passes through done(), which saves the ticks and ends the run before the dialog itself
 * closes; the destructor does the teardown for a window that never got there.
 */
#include "marktsuche.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QIcon>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <exception>

#include "browser.h"
#include "fenster.h"
#include "fuehrung.h"
#include "haendler.h"
#include "layouthilfe.h"
#include "markt_onboarding.h"
#include "netz.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "texte.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// Store errors while saving ticks or options never stop the window.
template <typename F>
void still_versuchen(Datenbank* db, F tun) {
  // Runs `tun` and swallows what it throws, as long as it derives from std::exception; anything
  // else still gets out. `db` may be null, which just skips the rollback.
  try {
    tun();
  } catch (const std::exception&) {
    // A write that failed midway can leave a transaction open on the shared connection, and later
    // writes would then become part of it. A rollback that fails itself is swallowed too, so the
    // caller goes on either way.
    if (db) {
      try {
        db->con.rollback();
      } catch (const std::exception&) {
      }
    }
  }
}

}  // namespace

// The label is created without a parent; the layout it is added to hands it to that layout's
// widget, which then owns it. Plain text format shows a name or message containing angle brackets
// literally instead of reading it as markup. The role is set before the label is first shown, so
// the style finds it when it polishes the widget.
QLabel* MarktSucheDialog::_beschriftung(const QString& text, const QString& rolle) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setProperty("rolle", rolle);
  return label;
}

// `datenbank` may be null: the boxes then start at DE and food, the retailer list stays empty and
// nothing is saved. The order of the body matters: widgets first, then their contents, then the
// connections, and last the calls that rely on both. The label factory is accepted but unused, so
// its parameter has no name.
MarktSucheDialog::MarktSucheDialog(Datenbank* datenbank, QWidget* parent, const std::optional<Quelle>& artikel_zeile,
                                   bool dunkel_an, Beschriftungsfabrik, const QString& begriff)
    : QDialog(parent), db(datenbank), artikel(artikel_zeile), farben(theme::palette(dunkel_an)), dunkel(dunkel_an) {
  setWindowTitle(t(u"Marktvergleich – Artikel bei Händlern finden"_s));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  resize(1180, 780);
  // On a small screen the window shrinks to fit, so its footer and close button stay reachable.
  layouthilfe::auf_schirm_einpassen(this);

  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(14, 12, 14, 12);
  aussen->setSpacing(9);
  // The window title's role of every other window, so it reads as one.
  QLabel* titel = _beschriftung(t(u"Marktvergleich"_s), u"ueberschrift"_s);
  titel->setWordWrap(false);
  aussen->addWidget(titel);
  aussen->addWidget(_beschriftung(
      t(u"Begriff eintippen, Händler ankreuzen, „Suchen“. Das Programm durchsucht jeden Händler in seinem eigenen "
        u"Onlineshop und listet die gefundenen Artikel mit Preis auf."_s),
      u"hinweis"_s));

  // Search row.
  auto* suchzeile = new QHBoxLayout;
  suchfeld = new QLineEdit;
  suchfeld->setPlaceholderText(t(u"z. B. Energydrink 250ml"_s));
  suchfeld->setClearButtonEnabled(true);
  btn_suchen = new QPushButton(t(u"Suchen"_s));
  btn_suchen->setProperty("rolle", u"haupt"_s);
  btn_suchen->setMinimumWidth(120);
  btn_abbrechen = new QPushButton(t(u"Abbrechen"_s));
  btn_abbrechen->setEnabled(false);
  btn_tour = new QPushButton(u"?"_s);
  btn_tour->setProperty("rolle", u"tour"_s);
  btn_tour->setFixedWidth(30);
  btn_tour->setToolTip(
      t(u"Geführte Tour durch dieses Fenster – hebt die Bedienelemente Schritt für Schritt hervor."_s));
  // The setting hides the button but does not leave it out, so the connection further down needs
  // no null check. Without a store the button stays visible.
  if (db && !db->einstellung(einstellungstabelle::hilfe_knoepfe)) btn_tour->hide();
  suchzeile->addWidget(suchfeld, 1);
  suchzeile->addWidget(btn_suchen);
  suchzeile->addWidget(btn_abbrechen);
  suchzeile->addWidget(btn_tour);
  aussen->addLayout(suchzeile);

  // Left: the retailers.
  teiler = new QSplitter(Qt::Horizontal);
  haendler_gruppe = new QGroupBox(t(u"Händler"_s));
  auto* links = new QVBoxLayout(haendler_gruppe);
  links->setContentsMargins(10, 6, 10, 8);
  land_box = new QComboBox;
  // The countries with retailers, named as the set-up names them.
  for (const auto& land : markt_onboarding::LAENDER())
    if (markt_onboarding::LAENDER_MIT_HAENDLERN().contains(land.code)) land_box->addItem(land.name, land.code);
  const QString land = db ? haendler::land_aktiv(*db) : u"DE"_s;
  int stelle = land_box->findData(land);
  // A country the box lacks (one the settings allow) is shown as it was set, never replaced
  // by the first country's retailers.
  if (stelle < 0 && !land.isEmpty()) {
    // Added before the box is connected, so no question about changing the country comes up. With
    // three entries in the box and a stored code that is none of them, the new entry becomes index
    // 3 and is selected.
    land_box->addItem(_land_name(land), land);
    stelle = land_box->count() - 1;
  }
  // An empty country code gives -1 from findData and adds no entry; index 0 is taken then.
  // `_land_zuletzt` is read back from the box afterwards, so it holds what is really shown, and
  // _land_gewechselt compares against that.
  land_box->setCurrentIndex(std::max(stelle, 0));
  _land_zuletzt = land_box->currentData().toString();
  bereich_box = new QComboBox;
  bereich_box->addItem(t(u"Lebensmittel"_s), u"food"_s);
  bereich_box->addItem(t(u"Non-Food (Technik, Haushalt …)"_s), u"nonfood"_s);
  bereich_box->addItem(t(u"Beides"_s), u"beides"_s);
  // A stored sector the box does not know gives -1, which max turns into 0, the food entry.
  bereich_box->setCurrentIndex(std::max(bereich_box->findData(db ? haendler::bereich_aktiv(*db) : u"food"_s), 0));
  theme::klappliste_einrichten({land_box, bereich_box});
  auto* landzeile = new QHBoxLayout;
  landzeile->addWidget(_beschriftung(t(u"Land:"_s)));
  landzeile->addWidget(land_box, 1);
  links->addLayout(landzeile);
  auto* bereichzeile = new QHBoxLayout;
  bereichzeile->addWidget(_beschriftung(t(u"Bereich:"_s)));
  bereichzeile->addWidget(bereich_box, 1);
  links->addLayout(bereichzeile);
  btn_alle = new QPushButton(t(u"alle"_s));
  btn_keine = new QPushButton(t(u"keine"_s));
  btn_hinzufuegen = new QPushButton(t(u"Hinzufügen …"_s));
  btn_hinzufuegen->setToolTip(
      t(u"Vorgeschlagene Händler dieses Landes ankreuzen – oder unten einen eigenen Link hinzufügen."_s));
  theme::beschriftung_sichern(btn_alle, btn_keine, btn_hinzufuegen);
  links->addWidget(theme::knopfzeile(btn_alle, btn_keine, btn_hinzufuegen));
  status_liste = new QListWidget;
  status_liste->setMaximumHeight(150);
  links->addWidget(status_liste);
  kreuz_bereich = new QScrollArea;
  kreuz_bereich->setFrameShape(QFrame::NoFrame);
  // The scroll area resizes its content to follow the layout. Since _haendler_fuellen replaces the
  // rows long after this point, a fixed content size would squeeze or cut off a longer list.
  kreuz_bereich->setWidgetResizable(true);
  kreuz_flaeche = new QWidget;
  kreuz_spalte = new QVBoxLayout(kreuz_flaeche);
  kreuz_spalte->setContentsMargins(0, 0, 6, 0);
  kreuz_spalte->setSpacing(2);
  kreuz_bereich->setWidget(kreuz_flaeche);
  links->addWidget(kreuz_bereich, 1);

  // Right: the hits, the view and its cover.
  auto* rechts_flaeche = new QWidget;
  auto* rechts = new QVBoxLayout(rechts_flaeche);
  rechts->setContentsMargins(8, 0, 0, 0);
  rechts->setSpacing(5);
  auto* kopf = new QHBoxLayout;
  kopf->addWidget(_beschriftung(t(u"Gefundene Artikel"_s), u"ueberschrift"_s));
  kopf->addStretch();
  opt_google = new QCheckBox(t(u"Rest über Suchmaschine suchen"_s));
  opt_google->setToolTip(
      t(u"Händler, die die normale Suche nicht liefert, werden anschließend über eine Suchmaschine gesucht "
        u"(findet oft die richtige Produktseite). Kommt eine Sicherheitsabfrage, können Sie sie im Browser "
        u"unten lösen und weitermachen."_s));
  opt_zubehoer = new QCheckBox(t(u"Zubehör/Fanartikel zeigen"_s));
  kopf->addWidget(opt_google);
  kopf->addWidget(opt_zubehoer);
  rechts->addLayout(kopf);
  tabelle = new QTableWidget(0, 3);
  tabelle->setHorizontalHeaderLabels({t(u"Händler"_s), t(u"Preis (brutto)"_s), t(u"Bezeichnung"_s)});
  tabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabelle->setSelectionMode(QAbstractItemView::SingleSelection);
  tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabelle->verticalHeader()->hide();
  tabelle->horizontalHeader()->setStretchLastSection(true);
  tabelle->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tabelle->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  rechts->addWidget(tabelle, 2);
  auto* vorschau = new QWidget;
  auto* stapel = new QGridLayout(vorschau);
  stapel->setContentsMargins(0, 0, 0, 0);
  ansicht = new QWebEngineView;
  ansicht->setMinimumHeight(200);
  // The view and the cover share grid cell (0, 0), so the cover lies exactly over the page without
  // any geometry code. _ladeschirm_bauen has to run before the cover is added, because it creates
  // the frame.
  stapel->addWidget(ansicht, 0, 0);
  _ladeschirm_bauen();
  stapel->addWidget(ladeschirm, 0, 0);
  rechts->addWidget(vorschau, 3);

  teiler->addWidget(haendler_gruppe);
  teiler->addWidget(rechts_flaeche);
  teiler->setStretchFactor(0, 1);
  teiler->setStretchFactor(1, 3);
  teiler->setSizes({300, 860});
  aussen->addWidget(teiler, 1);

  // Footer.
  auto* fuss = new QHBoxLayout;
  fortschritt = new QProgressBar;
  fortschritt->setMaximumWidth(280);
  // A count drawn over the bar cannot be read on its filled part; the status line says it.
  fortschritt->setTextVisible(false);
  fortschritt->hide();
  btn_captcha = new QPushButton(t(u"Sicherheitsabfrage gelöst – weiter"_s));
  btn_captcha->setProperty("rolle", u"haupt"_s);
  btn_captcha->hide();
  btn_nachladen = new QPushButton(t(u"Preise jetzt holen"_s));
  btn_nachladen->setProperty("rolle", u"haupt"_s);
  btn_nachladen->hide();
  btn_browser = new QPushButton(t(u"Im Browser ansehen"_s));
  btn_browser->setEnabled(false);
  btn_uebernehmen = new QPushButton(t(u"Als Quelle übernehmen"_s));
  btn_uebernehmen->setProperty("rolle", u"haupt"_s);
  btn_uebernehmen->setEnabled(false);
  theme::beschriftung_sichern(btn_browser, btn_uebernehmen);
  fuss->addWidget(fortschritt);
  fuss->addWidget(btn_captcha);
  fuss->addWidget(btn_nachladen);
  fuss->addStretch();
  fuss->addWidget(btn_browser);
  fuss->addWidget(btn_uebernehmen);
  aussen->addLayout(fuss);

  status = new QLabel;
  status->setTextFormat(Qt::PlainText);
  status->setWordWrap(true);
  status->setProperty("rolle", u"statusfeld"_s);
  // Two lines are kept free, so a longer message never moves the buttons under the pointer.
  status->setText(u"\n"_s);
  // Polishing applies the style, including its font, to a label that has not been shown yet.
  // Measured before that, the size hint could belong to another font and the two reserved lines
  // would come out too low or too high.
  status->ensurePolished();
  status->setMinimumHeight(status->sizeHint().height());
  aussen->addWidget(status);

  knopfleiste = new QDialogButtonBox(QDialogButtonBox::Close);
  knopfleiste->button(QDialogButtonBox::Close)->setText(t(u"Schließen"_s));
  knopfleiste->button(QDialogButtonBox::Close)->setIcon(QIcon());  // plain like every other button
  aussen->addWidget(knopfleiste);

  // Return in the search field searches and presses no button.
  for (QPushButton* knopf : findChildren<QPushButton*>()) {
    // findChildren sees just the buttons that already belong to the window, so this loop has to
    // stay behind the last layout and the button box. In a dialog push buttons are auto-default by
    // themselves, and one added later would react to Return again.
    knopf->setAutoDefault(false);
    knopf->setDefault(false);
  }

  // Wraps a handler in fenster::grenze together with this window and its store. The connections
  // follow the filling of the country and sector boxes on purpose: connected earlier,
  // setCurrentIndex would already call _land_gewechselt and _bereich_gewechselt on a half-built
  // window.
  const auto sicher = [this](auto tun) { return fenster::grenze(this, db, std::move(tun)); };
  connect(suchfeld, &QLineEdit::returnPressed, this, sicher([this] { suchen(); }));
  connect(btn_suchen, &QPushButton::clicked, this, sicher([this] { suchen(); }));
  connect(btn_abbrechen, &QPushButton::clicked, this, sicher([this] { abbrechen(); }));
  connect(btn_tour, &QPushButton::clicked, this, sicher([this] { _tour_starten(); }));
  connect(land_box, &QComboBox::currentIndexChanged, this, sicher([this] { _land_gewechselt(); }));
  connect(bereich_box, &QComboBox::currentIndexChanged, this, sicher([this] { _bereich_gewechselt(); }));
  connect(btn_alle, &QPushButton::clicked, this, sicher([this] { _alle_setzen(true); }));
  connect(btn_keine, &QPushButton::clicked, this, sicher([this] { _alle_setzen(false); }));
  connect(btn_hinzufuegen, &QPushButton::clicked, this, sicher([this] { _haendler_hinzufuegen(); }));
  connect(status_liste, &QListWidget::itemClicked, this, sicher([this](QListWidgetItem* zeile) { _status_geklickt(zeile); }));
  connect(opt_zubehoer, &QCheckBox::toggled, this, sicher([this] { _tabelle_fuellen(); }));
  connect(tabelle, &QTableWidget::itemSelectionChanged, this, sicher([this] { _auswahl(); }));
  connect(tabelle, &QTableWidget::cellDoubleClicked, this, sicher([this] { im_browser(); }));
  connect(btn_browser, &QPushButton::clicked, this, sicher([this] { im_browser(); }));
  connect(btn_uebernehmen, &QPushButton::clicked, this, sicher([this] { uebernehmen(); }));
  connect(btn_captcha, &QPushButton::clicked, this, sicher([this] { _captcha_weiter(); }));
  connect(btn_nachladen, &QPushButton::clicked, this, sicher([this] { _nachladen_geklickt(); }));
  // This ends in accept(), the title bar in reject(). Both call done(), so the cleanup is the same
  // and just the result code differs.
  connect(knopfleiste->button(QDialogButtonBox::Close), &QPushButton::clicked, this, &QDialog::accept);

  _melden(t(u"Begriff eintragen, Händler ankreuzen und „Suchen“ drücken."_s));
  _optionen_anwenden();
  _haendler_fuellen();

  // The window's profile: the article's, else the standard one.
  _profil = artikel ? Datenbank::profil_von(*artikel) : browser::STANDARD;
  // An article whose profile name is empty gets the standard profile as well. This is settled
  // before _seite_aufsetzen, which uses the window's profile as its default later on.
  if (_profil.isEmpty()) _profil = browser::STANDARD;
  _seite_aufsetzen(_profil);

  // A term handed in wins over the article's own name. The field is merely filled; the search
  // waits for the user.
  if (!begriff.isEmpty())
    suchfeld->setText(begriff);
  else if (artikel)
    suchfeld->setText(texte::trimmen(artikel->text(u"bezeichnung"_s)));
}

MarktSucheDialog::~MarktSucheDialog() {
  // A window deleted without being closed still ends its run and frees its page first.
  if (!_geschlossen) {
    // Both flags change before _lauf_beenden, so whatever reacts during the teardown already sees
    // the run as over. Ticks are not saved on this path, unlike in done(). The catch is needed
    // because an exception leaving a destructor would end the program.
    _abbruch = true;
    _laeuft = false;
    try {
      _lauf_beenden();
    } catch (const std::exception&) {
    }
  }
  // The lanes' pages go first, the window's own page after them, all before the profiles.
  _bahnen.clear();
  _google.reset();
  // The view lets go of the page before the page is deleted, so it never points to a dead object.
  if (ansicht) ansicht->setPage(nullptr);
  delete seite;
  seite = nullptr;
}

// ---- options and ticks ----

void MarktSucheDialog::_optionen_anwenden() {
  // Setting the accessories box to a different value emits toggled, which refills the table
  // through _tabelle_fuellen. The table therefore has to exist before the first call.
  if (!db) return;
  opt_google->setChecked(db->einstellung(einstellungstabelle::mv_opt_google));
  opt_zubehoer->setChecked(db->einstellung(einstellungstabelle::mv_opt_zubehoer));
}

// Writes the ticks of the listed retailers alone; those filtered out by country or sector have no
// box here and are not touched. Ticks and options are saved in two separate attempts, so a failure
// in the first does not keep the options from being stored. Inside the first, an error ends the
// loop and the remaining retailers are not written.
void MarktSucheDialog::_mv_auswahl_speichern() {
  if (!db) return;
  still_versuchen(db, [this] {
    for (const auto& [domain, kreuz] : kreuze) db->haendler_setzen(domain, {}, {}, {}, {}, kreuz->isChecked());
  });
  still_versuchen(db, [this] {
    db->einstellung_setzen(einstellungstabelle::mv_opt_google, opt_google->isChecked());
    db->einstellung_setzen(einstellungstabelle::mv_opt_zubehoer, opt_zubehoer->isChecked());
  });
}

// Falls back to DE when the box has no current entry or an entry without a code, so callers never
// get an empty code.
QString MarktSucheDialog::_land_gewaehlt() const {
  const QString code = land_box->currentData().toString();
  return code.isEmpty() ? u"DE"_s : code;
}

// Rebuilds the tick list from the store: the country, the sector and the ticks are read there and
// not from the widgets, so a caller has to store a change before calling this. The old boxes are
// deleted, and `kreuze` is emptied right after them because it holds plain pointers to them. The
// order of the rows here is also the order of `kreuze`, which _angekreuzt passes on.
void MarktSucheDialog::_haendler_fuellen() {
  while (QLayoutItem* eintrag = kreuz_spalte->takeAt(0)) {
    delete eintrag->widget();
    delete eintrag;
  }
  kreuze.clear();
  if (!db) return;
  haendler::grundstock_anlegen(*db);
  const QString land = haendler::land_aktiv(*db);
  const QString bereich = haendler::bereich_aktiv(*db);
  if (!markt_onboarding::LAENDER_MIT_HAENDLERN().contains(land))
    kreuz_spalte->addWidget(
        _beschriftung(t(u"Für dieses Land gibt es keine vorbereiteten Händler. Eigene Händler kommen über "
                        u"„Hinzufügen …“ dazu."_s),
                      u"hinweis"_s));
  _namen.clear();
  for (const Haendler& h : haendler::aus_datenbank(*db)) {
    // Names are noted before the filters, so _anzeigename also finds the stored name of a retailer
    // that is not listed at the moment, for example after a change of country.
    if (!h.name.isEmpty()) _namen[h.domain] = h.name;
    if (!haendler::bereich_passt(h.bereich, bereich)) continue;
    // A retailer without a country fits any country. With AT active, one stored as AT or with an
    // empty country is listed, and one stored as DE is skipped.
    if (!h.land.isEmpty() && h.land != land) continue;
    QString text = h.name.isEmpty() ? h.domain : h.name;
    if (h.gross) text += u"   ("_s + t(u"Großhandel"_s) + u")"_s;
    auto* kreuz = new QCheckBox(text);
    // A retailer for which no choice is stored yet has no value here and starts unticked.
    kreuz->setChecked(h.im_vergleich.value_or(false));
    kreuz->setToolTip(layouthilfe::tipp(h.domain + u'\n' + h.such_url));
    // _bedienung_sperren reaches just the boxes that exist when it is called. Boxes made while a
    // run is going take the lock from `_laeuft` themselves.
    kreuz->setEnabled(!_laeuft);
    kreuz_spalte->addWidget(kreuz);
    kreuze.emplace_back(h.domain, kreuz);
  }
  kreuz_spalte->addStretch();
  _optionen_anwenden();
  // The shop the article already comes from is unticked, since comparing it with itself brings
  // nothing new. The check for an empty domain keeps an article without a usable address from
  // matching anything.
  if (artikel) {
    const QString eigen = db::domain_von(artikel->text(u"url"_s));
    for (const auto& [domain, kreuz] : kreuze)
      if (!eigen.isEmpty() && domain == eigen) kreuz->setChecked(false);
  }
}

QStringList MarktSucheDialog::_angekreuzt() const {
  QStringList domains;
  for (const auto& [domain, kreuz] : kreuze)
    if (kreuz->isChecked()) domains << domain;
  return domains;
}

// Changes the boxes on screen and nothing else; the store learns of it through
// _mv_auswahl_speichern.
void MarktSucheDialog::_alle_setzen(bool an) {
  for (const auto& [domain, kreuz] : kreuze) kreuz->setChecked(an);
}

void MarktSucheDialog::_bereich_gewechselt() {
  if (_laeuft || !db) return;
  QString wert = bereich_box->currentData().toString();
  if (wert.isEmpty()) wert = u"food"_s;
  // Stored before the refill, because _haendler_fuellen asks the store for the sector. In the
  // other order the list would still show the previous one.
  db->einstellung_setzen(einstellungstabelle::markt_bereich, wert);
  haendler::grundstock_anlegen(*db);
  _haendler_fuellen();
}

// Looks in the box first, then in the short table, and finally returns the code itself, so an
// unknown code such as "FR" is shown as "FR" and not as an empty text. The table holds the
// untranslated names and t() runs at each call; since the map is static, translated names would
// stay in the language of the first call.
QString MarktSucheDialog::_land_name(const QString& code) const {
  if (land_box) {
    const int stelle = land_box->findData(code);
    if (stelle >= 0) return land_box->itemText(stelle);
  }
  static const std::map<QString, QString> namen{
      {u"DE"_s, u"Deutschland"_s}, {u"AT"_s, u"Österreich"_s}, {u"CH"_s, u"Schweiz"_s}, {u"US"_s, u"USA"_s}};
  const auto name = namen.find(code);
  return name == namen.end() ? code : t(name->second);
}

// Asks before changing the country, and No is the preselected answer. Yes stores the country, runs
// the set-up wizard if that country has not been set up, and rebuilds the list. No puts the box
// back: going from DE to AT and declining shows DE again, with the store unchanged.
void MarktSucheDialog::_land_gewechselt() {
  if (_land_setzt || _laeuft || !db) return;
  const QString neu = _land_gewaehlt();
  const QString vorher = _land_zuletzt.isEmpty() ? haendler::land_aktiv(*db) : _land_zuletzt;
  if (neu == vorher) return;
  const QString text = t(u"Zu {neu} wechseln?"_s).replace(u"{neu}"_s, _land_name(neu)) + u"\n\n"_s +
                       t(u"Die Händler und Daten von {vorher} bleiben gespeichert – wechseln Sie zurück, sind sie wieder da. "
                         u"Es wird nichts gelöscht."_s)
                           .replace(u"{vorher}"_s, _land_name(vorher));
  const auto antwort = rueckfrage::frage(this, t(u"Land wechseln?"_s), text, QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::No);
  if (antwort != QMessageBox::Yes) {
    // setCurrentIndex emits its signal at once and so enters this method a second time. The flag
    // makes that inner call return immediately, so resetting the box cannot raise another
    // question.
    _land_setzt = true;
    land_box->setCurrentIndex(std::max(land_box->findData(vorher), 0));
    _land_setzt = false;
    return;
  }
  // Stored before the wizard and the refill, since _haendler_fuellen reads the active country from
  // the store.
  db->einstellung_setzen(einstellungstabelle::markt_land, neu);
  _land_zuletzt = neu;
  // The wizard's result code is ignored because its decisions are in the store by the time exec()
  // returns. The list is refilled afterwards even if the wizard was skipped.
  if (!haendler::land_eingerichtet(*db, neu)) {
    MarktOnboarding wizard(db, this, dunkel, neu);
    wizard.exec();
  }
  haendler::grundstock_anlegen(*db);
  _haendler_fuellen();
}

void MarktSucheDialog::_haendler_hinzufuegen() {
  if (_laeuft || !db) return;
  {
    // The block destroys the wizard before the list is rebuilt. Passing the chosen country fixes
    // it in the wizard, so it offers suggestions for the country shown in this window.
    MarktOnboarding wizard(db, this, dunkel, _land_gewaehlt());
    wizard.exec();
  }
  haendler::grundstock_anlegen(*db);
  _haendler_fuellen();
}

// Asks for the address, then for the name, and writes after both answers are there; cancelling
// either prompt leaves the store as it was. An address that yields no domain ends it without a
// message. A name left blank is replaced by the domain.
void MarktSucheDialog::_haendler_neu() {
  if (!db) return;
  const std::optional<QString> eingabe = rueckfrage::text_eingeben(
      this, t(u"Händler hinzufügen"_s),
      t(u"Adresse der Suchseite, mit {suche} an der Stelle des Suchbegriffs, z. B. "
        u"https://www.beispiel.de/suche?q={suche} – die Startseite genügt auch."_s),
      u"https://"_s);
  if (!eingabe) return;
  const QString adresse = texte::trimmen(*eingabe);
  const QString domain = db::domain_von(adresse);
  if (adresse.isEmpty() || domain.isEmpty()) return;
  const std::optional<QString> name =
      rueckfrage::text_eingeben(this, t(u"Name"_s), t(u"Wie soll er heißen?"_s), haendler::anzeigename(domain));
  if (!name) return;
  const QString gewaehlt = texte::trimmen(*name).isEmpty() ? domain : texte::trimmen(*name);
  db->haendler_setzen(domain, gewaehlt, haendler::eigene_adresse(*db, domain, adresse), {}, true, true);
  _haendler_fuellen();
  // Ticked once more after the refill, which unticks the article's own shop. If the country or
  // sector filter leaves the new retailer out, the loop finds nothing and the tick stays in the
  // store alone.
  for (const auto& [d, kreuz] : kreuze)
    if (d == domain) kreuz->setChecked(true);
}

// ---- tour ----

std::vector<Rundgangschritt> MarktSucheDialog::_tour_schritte() {
  return {
      {[this] { return static_cast<QWidget*>(suchfeld); }, t(u"Suchbegriff"_s),
       t(u"Geben Sie hier ein, was Sie suchen (z. B. den Produktnamen mit Menge). „Suchen“ startet die Suche "
         u"bei allen angehakten Händlern."_s),
       {}},
      {[this] { return static_cast<QWidget*>(land_box); }, t(u"Land und Bereich"_s),
       t(u"Land (Deutschland, Österreich, Schweiz) und Bereich (Lebensmittel/Non-Food) bestimmen, welche Händler "
         u"vorgeschlagen werden und in welcher Währung."_s),
       {}},
      {[this] { return static_cast<QWidget*>(opt_google); }, t(u"Rest über Suchmaschine"_s),
       t(u"Händler, die die normale Suche nicht liefert, werden anschließend über eine Suchmaschine gesucht. "
         u"Kommt eine Sicherheitsabfrage, lösen Sie sie einmal im Browser unten."_s),
       {}},
      {[this] { return static_cast<QWidget*>(tabelle); }, t(u"Gefundene Artikel"_s),
       t(u"Hier stehen die Treffer mit Preis. Klicken Sie einen an, um ihn unten in der Vorschau zu prüfen."_s), {}},
      {[this] { return static_cast<QWidget*>(ansicht); }, t(u"Vorschau"_s),
       t(u"Zeigt die Händlerseite des ausgewählten Treffers – so können Sie prüfen, ob es wirklich der "
         u"richtige Artikel ist."_s),
       {}},
      {[this] { return static_cast<QWidget*>(btn_uebernehmen); }, t(u"Als Quelle übernehmen"_s),
       t(u"Übernimmt den ausgewählten Treffer als Vergleichsquelle für Ihren Artikel."_s), {}},
  };
}

void MarktSucheDialog::_tour_starten() {
  // One tour at a time: a second click is ignored while one is open. The callback clears `_tour`
  // at the end, and without that the button would work just once.
  if (_tour) return;
  _tour = new Rundgang(this, _tour_schritte(), farben, [this] { _tour = nullptr; });
  _tour->starten();
}

// ---- loading cover ----

void MarktSucheDialog::_ladeschirm_bauen() {
  ladeschirm = new QFrame;
  ladeschirm->setObjectName(u"mv_ladeschirm"_s);
  ladeschirm->setAutoFillBackground(true);
  // The selector names the object because QLabel is itself a QFrame: a plain QFrame rule would
  // also give the three labels inside their own background.
  ladeschirm->setStyleSheet(u"QFrame#mv_ladeschirm { background: %1; }"_s.arg(farben.grund));
  auto* spalte = new QVBoxLayout(ladeschirm);
  spalte->addStretch();
  ladeschirm_titel = new QLabel(t(u"Suche läuft …"_s));
  ladeschirm_titel->setTextFormat(Qt::PlainText);
  ladeschirm_titel->setAlignment(Qt::AlignCenter);
  ladeschirm_titel->setStyleSheet(u"font-size: 20px; font-weight: 600; color: %1;"_s.arg(farben.schrift));
  spalte->addWidget(ladeschirm_titel);
  spalte->addSpacing(8);
  ladeschirm_unter = new QLabel(t(u"Bitte einen Moment – die Händler werden abgefragt."_s));
  ladeschirm_unter->setTextFormat(Qt::PlainText);
  ladeschirm_unter->setAlignment(Qt::AlignCenter);
  ladeschirm_unter->setWordWrap(true);
  ladeschirm_unter->setStyleSheet(u"color: %1;"_s.arg(farben.schrift_leise));
  spalte->addWidget(ladeschirm_unter);
  spalte->addSpacing(12);
  ladeschirm_punkte = new QLabel(u"●  ●  ●"_s);
  ladeschirm_punkte->setTextFormat(Qt::PlainText);
  ladeschirm_punkte->setAlignment(Qt::AlignCenter);
  ladeschirm_punkte->setStyleSheet(u"font-size: 16px; color: %1;"_s.arg(farben.akzent));
  spalte->addWidget(ladeschirm_punkte);
  spalte->addStretch();
  ladeschirm->hide();

  _punkte_uhr = new QTimer(this);
  _punkte_uhr->setInterval(450);
  // The phase runs 0, 1, 2, 3 and back to 0, and a dot is filled while its index is below the
  // phase. That gives ○○○, ●○○, ●●○, ●●●, one step every 450 ms, so a full round takes 1.8
  // seconds.
  connect(_punkte_uhr, &QTimer::timeout, this, [this] {
    QStringList zeichen;
    for (int i = 0; i < 3; ++i) zeichen << (i < _punkte_phase ? u"●"_s : u"○"_s);
    ladeschirm_punkte->setText(zeichen.join(u"   "_s));
    _punkte_phase = (_punkte_phase + 1) % 4;
  });
}

void MarktSucheDialog::_ladeschirm_zeigen(const QString& titel, const QString& unter) {
  ladeschirm_titel->setText(titel);
  ladeschirm_unter->setText(unter);
  ladeschirm->show();
  // The cover shares its grid cell with the web view, and raise() puts it on top whatever the
  // stacking order was before.
  ladeschirm->raise();
  _punkte_phase = 0;
  _punkte_uhr->start();
}

void MarktSucheDialog::_ladeschirm_verbergen() {
  _punkte_uhr->stop();
  ladeschirm->hide();
}

void MarktSucheDialog::_ladeschirm_stand(const QString& text) {
  // isHidden() is true after an explicit hide() alone, so the text is still updated when the whole
  // window happens to be out of sight; isVisible() would be false then. With 5 hits, "3 / 12"
  // becomes "3 / 12  ·  5 gefunden" in German.
  if (ladeschirm->isHidden()) return;
  QString unter = text;
  if (!treffer.empty()) unter += t(u"  ·  {n} gefunden"_s).replace(u"{n}"_s, QString::number(treffer.size()));
  ladeschirm_unter->setText(unter);
}

// ---- status list and status line ----

QString MarktSucheDialog::_anzeigename(const QString& domain) const {
  const auto name = _namen.find(domain);
  return name != _namen.end() ? name->second : haendler::anzeigename(domain);
}

// An unknown kind, "neutral" included, gets the accent colour.
QString MarktSucheDialog::_farbe(const QString& art) const {
  return art == u"gut"_s       ? farben.gut
         : art == u"warnung"_s ? farben.warnung
         : art == u"fehler"_s  ? farben.fehler
                               : farben.akzent;
}

// Keeps one row per retailer: the first message adds it, later ones rewrite its text and colour in
// place. `muster` is copied because replace() changes the string it works on; with a stored name
// "Shop", "{shop}: 3" becomes "Shop: 3". The list owns the rows and `_status_zeilen` merely points
// to them, so clearing the list requires clearing the map as well.
void MarktSucheDialog::_ampel(const QString& domain, const QString& zeichen, const QString& muster,
                              const QString& art) {
  const QString text = zeichen + u"  "_s + QString(muster).replace(u"{shop}"_s, _anzeigename(domain));
  QListWidgetItem* zeile = nullptr;
  if (const auto da = _status_zeilen.find(domain); da != _status_zeilen.end()) zeile = da->second;
  if (!zeile) {
    zeile = new QListWidgetItem;
    zeile->setData(ROLLE_DOMAIN, domain);
    status_liste->addItem(zeile);
    _status_zeilen[domain] = zeile;
  }
  zeile->setText(text);
  zeile->setForeground(QColor(_farbe(art)));
  status_liste->scrollToBottom();
}

void MarktSucheDialog::_melden(const QString& text, const QString& art) {
  status->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(_farbe(art)));
  status->setText(text);
  // Kept beside the label so the kind of the last message can be read without parsing the style
  // sheet.
  meldeart = art;
}

// Opens the clicked retailer in the view, but not during a run or without a page. With a searched
// term it goes to that retailer's result page; with no term, or no search address, it goes to the
// home page built from the domain. The term is `_begriff`, not what is typed in the field now. An
// address web_adresse turns down loads nothing.
void MarktSucheDialog::_status_geklickt(QListWidgetItem* zeile) {
  if (_laeuft || !zeile || !seite) return;
  const QString domain = zeile->data(ROLLE_DOMAIN).toString();
  if (domain.isEmpty()) return;
  QString ziel = _begriff.isEmpty() ? QString() : _such_url(domain);
  if (ziel.isEmpty()) ziel = u"https://www."_s + domain + u"/"_s;
  if (const std::optional<QUrl> url = netz::web_adresse(ziel)) ansicht->setUrl(*url);
}

// Changes widgets only; `_laeuft` is set elsewhere, so a caller has to keep the two in line.
// Cancel and the progress bar work the opposite way to the rest, being available just while a run
// is on.
void MarktSucheDialog::_bedienung_sperren(bool laeuft) {
  btn_suchen->setEnabled(!laeuft);
  suchfeld->setEnabled(!laeuft);
  for (const auto& [domain, kreuz] : kreuze) kreuz->setEnabled(!laeuft);
  btn_abbrechen->setEnabled(laeuft);
  fortschritt->setVisible(laeuft);
}

// ---- closing ----

void MarktSucheDialog::closeEvent(QCloseEvent* ereignis) {
  // The title bar's close goes the same way as the close button and Escape.
  ereignis->ignore();
  // Leads to the overridden done(), which cleans up and hides the window. The event stays ignored
  // so that Qt does not carry on with a close of its own beside it.
  reject();
}

// The cleanup runs on the first call alone. `_geschlossen` is set before anything else, so a call
// arriving during the teardown, or the destructor later, does not repeat it. The ticks are saved
// while the boxes still exist and before the run is ended, so an error in ending it cannot cost
// the user's choice.
void MarktSucheDialog::done(int ergebnis) {
  if (!_geschlossen) {
    _geschlossen = true;
    _abbruch = true;
    _laeuft = false;
    _mv_auswahl_speichern();
    try {
      _lauf_beenden();
    } catch (const std::exception&) {
    }
    if (_punkte_uhr) _punkte_uhr->stop();
    if (_tour) _tour->beenden();
    try {
      if (ansicht) {
        // Loading is stopped before the page is detached. The page object itself is not deleted
        // here; that is left to the destructor.
        ansicht->stop();
        ansicht->setPage(nullptr);
      }
    } catch (const std::exception&) {
    }
  }
  // Comes last because it hides the window and lets exec() return: by then the choices have been
  // written and the run has ended, so the caller can read `uebernommen`.
  QDialog::done(ergebnis);
}

/*
 * Builds the window for the shops' price templates and carries out commands on them. Selection
 * runs in a chain: tabelle_laden() fills the shops and calls _shop_gewechselt(), which fills the
 * variants and calls _vorlage_gewechselt(), which shows the details and loads the article lists.
 * This reload blocks the lists' signals and calls the next step by hand, so the chain runs once. A
 * command that changes templates reads the selection, writes through the database, sets geaendert,
 * reloads and sets the status last, because the reload writes its own. While `lauf` is set, a run
 * is going and such commands return at once.
 */
#include "vorlagen.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "fenster.h"
#include "fuehrung.h"
#include "layouthilfe.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "texte.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// Gives 0 when no whole number can be had from the column, so the caller needs no optional of its
// own.
qint64 id_von(const Zeile& zeile) { return Datenbank::_wert(zeile, u"id"_s, qint64(0)).ganz().value_or(0); }

QString spalte(const Zeile& zeile, const QString& name) { return Datenbank::_wert(zeile, name).text(); }

Feldsatz felder_von(Datenbank& db, qint64 id) {
  Feldsatz felder;
  for (const Zeile& zeile : db.felder(id)) felder.push_back(Feld::aus_zeile(zeile));
  return felder;
}

// "{eigene_nummer}  ·  {bezeichnung}", and "  ·  {check time}" for the assigned list.
QString quellentext(const Quelle& quelle, bool mit_pruefzeit) {
  // A name of blanks alone counts as missing and is replaced by a placeholder text, so the entry
  // does not end in a bare separator.
  const QString name = texte::trimmen(spalte(quelle, u"bezeichnung"_s));
  QString text = spalte(quelle, u"eigene_nummer"_s) + u"  ·  "_s + (name.isEmpty() ? t(u"ohne Bezeichnung"_s) : name);
  const QString geprueft = spalte(quelle, u"vorlage_geprueft"_s);
  if (mit_pruefzeit && !geprueft.isEmpty()) text += u"  ·  "_s + vorlagen::_zeitpunkt(geprueft);
  return text;
}

QListWidgetItem* quelleneintrag(const Quelle& quelle, bool mit_pruefzeit) {
  auto* eintrag = new QListWidgetItem(quellentext(quelle, mit_pruefzeit));
  // The id travels in the item and is what _gewaehlte_quelle() and the refresh of a single article
  // read back; the text is for display. The list the item is added to takes ownership.
  eintrag->setData(vorlagen::ROLLE_ARTIKEL, id_von(quelle));
  eintrag->setToolTip(layouthilfe::tipp(spalte(quelle, u"url"_s)));
  return eintrag;
}

// The map holds the untranslated texts and t() runs at each lookup, so the translation is not
// fixed by the first call. An unknown role comes back as it is.
QString rollenname(const QString& rolle) {
  static const std::map<QString, QString> namen{
      {u"preis"_s, u"Preisstelle"_s},           {u"staffelpreis"_s, u"Staffelpreisstelle"_s},
      {u"staffelmenge"_s, u"Staffelmenge"_s},   {u"bezeichnung"_s, u"Produktüberschrift"_s},
      {u"nummer"_s, u"Händler-Artikelnummer"_s},
  };
  const auto gefunden = namen.find(rolle);
  return gefunden == namen.end() ? rolle : t(gefunden->second);
}

// Stands in when the constructor gets no label builder; _aufbauen() makes its headings and hints
// through whichever of the two is set.
QLabel* eigene_beschriftung(const QString& text, const QString& rolle) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);  // texts may carry shop and variant names
  label->setWordWrap(true);
  label->setProperty("rolle", rolle);
  return label;
}

}  // namespace

// ---- module tables and texts -----------------------------------------------------------------

namespace vorlagen {

// Translated on the first call and kept from then on, so the language has to be set before. The
// order must match the column constants and SPALTEN_ERKLAERUNG(), which _aufbauen() walks with the
// same index.
const QStringList& SPALTEN() {
  static const QStringList spalten{t(u"Händler"_s), t(u"Artikel"_s), t(u"zu prüfen"_s)};
  return spalten;
}

const QStringList& SPALTEN_ERKLAERUNG() {
  static const QStringList tipps{
      t(u"Der Händler. Unterdomains gelten als derselbe Shop."_s),
      t(u"Wie viele Artikel dieses Shops in der Liste stehen."_s),
      t(u"Artikel dieses Shops, deren Vorlage noch nicht erfolgreich auf der echten Produktseite geprüft wurde. "
        u"Eine Null heißt: dieser Shop ist vollständig bestätigt."_s)};
  return tipps;
}

// An unknown kind is shown as stored instead of being hidden; herkunftstext() therefore escapes
// the result.
QString ART_TEXT(const QString& art) {
  if (art == u"staffel"_s) return t(u"Staffelpreis-Seite"_s);
  if (art == u"einzel"_s) return t(u"Einzelpreis-Seite"_s);
  if (art == u"unbekannt"_s) return t(u"Seitentyp offen"_s);
  return art;
}

// An empty stamp becomes a dash and one that does not parse comes back raw, so odd data stays
// visible. The time is printed as the stamp gives it, with no conversion to local time.
QString _zeitpunkt(const QString& roh) {
  if (roh.isEmpty()) return u"—"_s;
  const QDateTime zeit = QDateTime::fromString(roh, Qt::ISODate);
  if (!zeit.isValid()) return roh;
  return zeit.toString(u"dd.MM.yyyy  HH:mm"_s);
}

// A variant "Einzelpreis" with 3 fields and 1 article reads "Einzelpreis   ·   3 Felder   ·   1
// Artikel"; with 0 articles the last part is left out.
QString variantentext(const Variante& variante) {
  QString text = variante.name + u"   ·   "_s +
                 t(u"{n} Felder"_s).replace(u"{n}"_s, QString::number(variante.felder.size()));
  if (variante.artikel > 0)
    text += u"   ·   "_s + (variante.artikel == 1 ? t(u"1 Artikel"_s)
                                                  : t(u"{n} Artikel"_s).replace(u"{n}"_s, QString::number(variante.artikel)));
  return text;
}

QString herkunftstext(const Variante& variante) {
  // Rich text: every datum in it (names, numbers, the address) is escaped.
  QStringList zeilen;
  zeilen << u"<b>"_s + variante.name.toHtmlEscaped() + u"</b> – "_s + ART_TEXT(variante.art).toHtmlEscaped();
  // Here the sentence is escaped first and the placeholder filled afterwards, as the filling
  // brings its own bold tags; escaping at the end would show them as text. The number inside is
  // escaped by itself.
  if (!variante.herkunft_nr.isEmpty())
    zeilen << t(u"Angelegt anhand von Artikel {nummer}"_s)
                  .toHtmlEscaped()
                  .replace(u"{nummer}"_s, u"<b>"_s + variante.herkunft_nr.toHtmlEscaped() + u"</b>"_s);
  if (!variante.herkunft_url.isEmpty()) zeilen << u"<span>"_s + variante.herkunft_url.toHtmlEscaped() + u"</span>"_s;
  // The other way round: the filling has no tags, so the finished sentence is escaped. That covers
  // a stamp which _zeitpunkt() passes through raw.
  zeilen << (t(u"Zuletzt geändert: {zeit}"_s).replace(u"{zeit}"_s, _zeitpunkt(variante.geaendert_am))).toHtmlEscaped();
  if (variante.angelegt_am != variante.geaendert_am)
    zeilen << (t(u"Angelegt: {zeit}"_s).replace(u"{zeit}"_s, _zeitpunkt(variante.angelegt_am))).toHtmlEscaped();
  zeilen << (variante.artikel == 1 ? t(u"Benutzt von 1 Artikel"_s)
                                   : t(u"Benutzt von {n} Artikeln"_s).replace(u"{n}"_s, QString::number(variante.artikel)))
                .toHtmlEscaped();
  return zeilen.join(u"<br>"_s);
}

}  // namespace vorlagen

// ---- window --------------------------------------------------------------------------------------

VorlagenDialog::VorlagenDialog(Datenbank* datenbank, QWidget* parent, Vorlagenbeschriftung beschriftung)
    : QDialog(parent), db(datenbank), _beschriftung(beschriftung ? std::move(beschriftung) : eigene_beschriftung) {
  setWindowTitle(t(u"Händler-Vorlagen"_s));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  resize(1240, 720);
  // The order is fixed: _verbinden() uses the widgets _aufbauen() makes, and tabelle_laden() fills
  // them and needs a valid `db`, which it uses without a test.
  _aufbauen();
  _verbinden();
  tabelle_laden();
}

VorlagenDialog::~VorlagenDialog() {
  // A window destroyed without closing drops its run silently: nothing of the run may reach
  // this half-destroyed window.
  _lauf_loesen();
}

// Creates the widgets and places them; the signals of the lists and commands are connected later
// in _verbinden(). Widgets made without a parent get one when their layout or container takes them
// in.
void VorlagenDialog::_aufbauen() {
  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(16, 14, 16, 14);
  aussen->setSpacing(10);

  // Title row with the tour.
  auto* kopf = new QHBoxLayout;
  QLabel* titel = _beschriftung(t(u"Händler-Vorlagen"_s), u"ueberschrift"_s);
  titel->setWordWrap(false);
  kopf->addWidget(titel);
  kopf->addStretch(1);
  // The steps name their widgets through functions, because the table and the buttons are created
  // further down and their pointers are not set at this point.
  btn_tour = fuehrung::tour_knopf(this, db, [this] {
    return std::vector<Rundgangschritt>{
        {[this]() -> QWidget* { return shoptabelle; }, t(u"Preisstellen je Händler"_s),
         t(u"Eine „Preisstelle“ (Vorlage) merkt sich, wo auf der Produktseite eines Händlers der Preis steht. "
           u"Hier sehen Sie je Händler die hinterlegten Vorlagen."_s),
         {}},
        {[this]() -> QWidget* { return btn_aus_artikel; }, t(u"Aus einem Artikel holen"_s),
         t(u"Übernimmt die Preisstelle aus einem bereits eingerichteten Artikel dieses Händlers – so müssen Sie "
           u"sie nicht doppelt festlegen."_s),
         {}},
        {[this]() -> QWidget* { return btn_pruefend; }, t(u"Auf alle Artikel anwenden"_s),
         t(u"Wendet die Preisstelle geprüft auf alle Artikel dieses Shops an – neue Artikel übernehmen sie dann "
           u"automatisch."_s),
         {}},
    };
  });
  btn_tour->setObjectName(u"tour"_s);
  kopf->addWidget(btn_tour);
  aussen->addLayout(kopf);

  aussen->addWidget(_beschriftung(
      t(u"Eine Vorlage merkt sich, woher bei einem Shop der Preis kommt – damit das nicht bei jedem Artikel neu "
        u"festgelegt werden muss."_s) +
          u"\n\n"_s +
          t(u"Vorlagen entstehen von selbst: sobald ein Artikel eines Shops eingerichtet und gespeichert wird, ist die "
            u"Vorlage da. Hier wird sie nur noch angesehen und auf die übrigen Artikel des Shops übertragen. Ein Shop "
            u"kann mehrere Vorlagen haben – etwa eine für Staffelartikel und eine für Einzelpreisartikel. Beim "
            u"geprüften Übertragen merkt sich Lumeranthe wiederkehrende neue Feldwege automatisch; ein vollständig "
            u"neues Layout wird erst nach zwei bestätigenden Artikeln als eigene Vorlage angelegt."_s),
      u"hinweis"_s));

  teiler = new QSplitter(Qt::Horizontal);
  // Keeps a pane from being dragged to zero width, which would hide what it holds.
  teiler->setChildrenCollapsible(false);

  // Left: the shops.
  auto* links = new QWidget;
  links->setMinimumWidth(320);
  auto* links_layout = new QVBoxLayout(links);
  links_layout->setContentsMargins(0, 0, 0, 0);
  links_layout->addWidget(_beschriftung(t(u"Händler"_s), u"feldname"_s));
  shoptabelle = new QTableWidget(0, 3);
  shoptabelle->setObjectName(u"shoptabelle"_s);
  shoptabelle->setHorizontalHeaderLabels(vorlagen::SPALTEN());
  // Needs the header items that setHorizontalHeaderLabels created; before that
  // horizontalHeaderItem would return null.
  for (int i = 0; i < 3; ++i) shoptabelle->horizontalHeaderItem(i)->setToolTip(vorlagen::SPALTEN_ERKLAERUNG()[i]);
  shoptabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
  shoptabelle->setSelectionMode(QAbstractItemView::SingleSelection);
  shoptabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  shoptabelle->setAlternatingRowColors(true);
  shoptabelle->setShowGrid(false);
  shoptabelle->verticalHeader()->hide();
  shoptabelle->horizontalHeader()->setSectionResizeMode(vorlagen::SPALTE_SHOP, QHeaderView::Stretch);
  shoptabelle->horizontalHeader()->setSectionResizeMode(vorlagen::SPALTE_ARTIKEL, QHeaderView::ResizeToContents);
  shoptabelle->horizontalHeader()->setSectionResizeMode(vorlagen::SPALTE_ZU_PRUEFEN, QHeaderView::ResizeToContents);
  shoptabelle->setMinimumWidth(300);
  links_layout->addWidget(shoptabelle, 1);

  // Middle: the variants of the shop and the commands on them.
  auto* mitte = new QWidget;
  auto* mitte_layout = new QVBoxLayout(mitte);
  mitte_layout->setContentsMargins(0, 0, 0, 0);
  ueberschrift_varianten = _beschriftung(t(u"Vorlagen dieses Shops"_s), u"feldname"_s);
  mitte_layout->addWidget(ueberschrift_varianten);
  variantenliste = new QListWidget;
  variantenliste->setObjectName(u"variantenliste"_s);
  variantenliste->setToolTip(t(u"Auf eine Vorlage klicken zeigt rechts, woher sie stammt und was sie ausliest."_s));
  mitte_layout->addWidget(variantenliste, 1);
  btn_aus_artikel = new QPushButton(t(u"Aus Artikel holen …"_s));
  btn_aus_artikel->setObjectName(u"aus_artikel"_s);
  btn_aus_artikel->setToolTip(t(u"Nimmt einen bereits eingerichteten Artikel dieses Shops als Muster und legt daraus "
                                u"eine weitere Vorlage an."_s));
  btn_umbenennen = new QPushButton(t(u"Umbenennen …"_s));
  btn_umbenennen->setObjectName(u"umbenennen"_s);
  btn_bereinigen = new QPushButton(t(u"Technisch gleiche Vorlagen bereinigen …"_s));
  btn_bereinigen->setObjectName(u"bereinigen"_s);
  btn_bereinigen->setToolTip(t(u"Vergleicht die tatsächlich gespeicherten Fundstellen und die Seitenstruktur. Nur "
                               u"technisch übereinstimmende Einzelpreis- beziehungsweise Staffelpreis-Vorlagen werden "
                               u"vorgeschlagen. Alle Fundwege bleiben erhalten; vor der Änderung erscheint eine "
                               u"Vorschau."_s));
  btn_loeschen = new QPushButton(t(u"Vorlage löschen"_s));
  btn_loeschen->setObjectName(u"loeschen"_s);
  btn_loeschen->setProperty("rolle", u"gefahr"_s);
  for (QPushButton* knopf : {btn_aus_artikel, btn_umbenennen, btn_bereinigen, btn_loeschen})
    mitte_layout->addWidget(knopf);
  // Comes before the width below is worked out, so the layout's minimum already counts the
  // protected captions.
  theme::beschriftung_sichern(btn_aus_artikel, btn_umbenennen, btn_bereinigen, btn_loeschen);
  // Never narrower than its protected captions, so the longest button is not cut.
  mitte->setMinimumWidth(
      std::max({230, btn_aus_artikel->sizeHint().width() + 24, mitte_layout->minimumSize().width()}));

  // Right: origin, fields and the sources.
  auto* rechts = new QWidget;
  rechts->setMinimumWidth(340);
  auto* rechts_layout = new QVBoxLayout(rechts);
  rechts_layout->setContentsMargins(0, 0, 0, 0);
  auto* herkunftsgruppe = new QGroupBox(t(u"Woher diese Vorlage stammt"_s));
  auto* herkunft_layout = new QVBoxLayout(herkunftsgruppe);
  herkunft = new QLabel(u"—"_s);
  herkunft->setObjectName(u"herkunft"_s);
  herkunft->setTextFormat(Qt::RichText);  // built with escaped data only
  herkunft->setWordWrap(true);
  herkunft->setTextInteractionFlags(Qt::TextSelectableByMouse);
  herkunft_layout->addWidget(herkunft);
  rechts_layout->addWidget(herkunftsgruppe);
  rechts_layout->addWidget(_beschriftung(t(u"Was ausgelesen wird"_s), u"feldname"_s));
  feldtabelle = new QTableWidget(0, 3);
  feldtabelle->setObjectName(u"feldtabelle"_s);
  feldtabelle->setHorizontalHeaderLabels({t(u"Feld"_s), t(u"als Preis"_s), t(u"Woher der Wert kommt"_s)});
  feldtabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  feldtabelle->verticalHeader()->hide();
  feldtabelle->setAlternatingRowColors(true);
  feldtabelle->setShowGrid(false);
  feldtabelle->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  feldtabelle->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  feldtabelle->horizontalHeader()->setStretchLastSection(true);
  rechts_layout->addWidget(feldtabelle, 1);
  reiter = new QTabWidget;
  reiter->setObjectName(u"reiter"_s);
  reiter->setMinimumHeight(150);
  offen_liste = new QListWidget;
  offen_liste->setObjectName(u"offen_liste"_s);
  offen_liste->setToolTip(t(u"Artikel mit fehlenden Feldzuordnungen oder ohne erfolgreich bestätigte Vorlage. "
                            u"Doppelklick öffnet den Artikel, damit Preisstellen markiert und als Vorlage gespeichert "
                            u"werden können."_s));
  zugeordnet_liste = new QListWidget;
  zugeordnet_liste->setObjectName(u"zugeordnet_liste"_s);
  zugeordnet_liste->setToolTip(
      t(u"Artikel mit der ausgewählten Vorlage; zuletzt zugewiesene und zuletzt geprüfte stehen oben."_s));
  // The order of the tabs has to agree with REITER_OFFEN and REITER_MIT_VORLAGE;
  // _sichtbare_liste() tells the tabs apart by that index.
  reiter->addTab(offen_liste, t(u"Offen / nicht geprüft"_s));
  reiter->addTab(zugeordnet_liste, t(u"Mit dieser Vorlage"_s));
  rechts_layout->addWidget(reiter, 1);
  btn_oeffnen = new QPushButton(t(u"Gewählten Artikel öffnen und Vorlage bearbeiten …"_s));
  btn_oeffnen->setObjectName(u"oeffnen"_s);
  btn_oeffnen->setToolTip(t(u"Schließt dieses Fenster und öffnet den gewählten Artikel. Dort lassen sich Felder "
                            u"markieren und anschließend als Vorlage speichern."_s));
  // Stays off until a row is chosen in the visible list; _oeffnen_knopf_auffrischen() switches it.
  btn_oeffnen->setEnabled(false);
  rechts_layout->addWidget(btn_oeffnen);

  teiler->addWidget(links);
  teiler->addWidget(mitte);
  teiler->addWidget(rechts);
  teiler->setStretchFactor(0, 3);
  teiler->setStretchFactor(1, 2);
  teiler->setStretchFactor(2, 4);
  // The sizes are the starting widths; the stretch factors govern how the panes share the width
  // when the window is resized.
  teiler->setSizes({400, 260, 560});
  aussen->addWidget(teiler, 1);

  // Run row.
  auto* laufzeile = new QHBoxLayout;
  btn_erkennen = new QPushButton(t(u"Vorlagen automatisch erkennen …"_s));
  btn_erkennen->setObjectName(u"erkennen"_s);
  btn_erkennen->setProperty("rolle", u"haupt"_s);
  btn_erkennen->setToolTip(t(u"Prüft zuerst vorhandene Vorlagen und analysiert nur abweichende Seiten vollständig. "
                             u"Gleiche Seitenaufbauten werden gruppiert; eine neue Vorlage entsteht erst nach zwei "
                             u"bestätigenden Artikeln."_s));
  btn_pruefend = new QPushButton(t(u"Auf alle Artikel dieses Shops anwenden …"_s));
  btn_pruefend->setObjectName(u"pruefend"_s);
  btn_pruefend->setToolTip(t(u"Der empfohlene Weg. Öffnet jede Artikelseite dieses Shops, probiert alle Vorlagen "
                             u"darauf aus und speichert jedem Artikel die, die dort wirklich Werte liefert."_s) +
                           u"\n"_s + t(u"Dauert länger, trifft dafür bei Staffel- und Einzelpreisartikeln die richtige Wahl."_s));
  btn_kopieren = new QPushButton(t(u"Ohne Prüfen kopieren …"_s));
  btn_kopieren->setObjectName(u"kopieren"_s);
  btn_kopieren->setToolTip(t(u"Der schnelle, aber ungenaue Weg: kopiert die ausgewählte Vorlage sofort auf die "
                             u"Artikel dieses Shops, ohne die Seiten zu öffnen."_s) +
                           u"\n"_s + t(u"Nur sinnvoll, wenn der Shop wirklich nur einen Seitenaufbau hat."_s));
  btn_abbrechen = new QPushButton(t(u"Abbrechen"_s));
  btn_abbrechen->setObjectName(u"abbrechen"_s);
  btn_abbrechen->setEnabled(false);
  for (QPushButton* knopf : {btn_erkennen, btn_pruefend, btn_kopieren, btn_abbrechen}) laufzeile->addWidget(knopf);
  theme::beschriftung_sichern(btn_erkennen, btn_pruefend, btn_kopieren, btn_abbrechen);
  laufzeile->addStretch(1);
  balken = new QProgressBar;
  balken->setObjectName(u"balken"_s);
  balken->setMaximumWidth(320);
  // QProgressBar puts its current value for %v and the total number of steps for %m, so a
  // translation has to keep both marks.
  balken->setFormat(t(u"%v von %m geprüft"_s));
  balken->hide();
  laufzeile->addWidget(balken);
  aussen->addLayout(laufzeile);

  // Status panel.
  auto* statusrahmen = new QFrame;
  statusrahmen->setProperty("rolle", u"statusfeld"_s);
  auto* status_layout = new QVBoxLayout(statusrahmen);
  status = new QLabel;
  status->setObjectName(u"status"_s);
  status->setTextFormat(Qt::PlainText);  // carries shop, variant and article names
  status->setWordWrap(true);
  status_layout->addWidget(status);
  aussen->addWidget(statusrahmen);
  _status(t(u"Einen Shop in der Liste auswählen."_s));

  auto* knopfleiste = new QDialogButtonBox(QDialogButtonBox::Close);
  btn_schliessen = knopfleiste->button(QDialogButtonBox::Close);
  btn_schliessen->setText(t(u"Schließen"_s));
  btn_schliessen->setObjectName(u"schliessen"_s);
  // Connected straight to accept, since the Close button has the reject role. Leaving by this
  // button and by artikel_oeffnen() both end as accepted; what tells them apart is
  // artikel_oeffnen_id.
  connect(btn_schliessen, &QPushButton::clicked, this, &QDialog::accept);
  aussen->addWidget(knopfleiste);
}

void VorlagenDialog::_verbinden() {
  // The handlers below all go through fenster::grenze with this window and its database; a new
  // connection belongs in the same wrapper. The lambdas take no arguments, so the row numbers some
  // signals carry are dropped and the handlers read the current selection themselves.
  const auto sicher = [this](auto tun) { return fenster::grenze(this, db, std::move(tun)); };
  connect(shoptabelle, &QTableWidget::itemSelectionChanged, this, sicher([this] { _shop_gewechselt(); }));
  connect(variantenliste, &QListWidget::currentRowChanged, this, sicher([this] { _vorlage_gewechselt(); }));
  connect(btn_aus_artikel, &QPushButton::clicked, this, sicher([this] { aus_artikel_holen(); }));
  connect(btn_umbenennen, &QPushButton::clicked, this, sicher([this] { umbenennen(); }));
  connect(btn_bereinigen, &QPushButton::clicked, this, sicher([this] { aehnliche_zusammenfuehren(); }));
  connect(btn_loeschen, &QPushButton::clicked, this, sicher([this] { loeschen(); }));
  connect(btn_kopieren, &QPushButton::clicked, this, sicher([this] { schnell_uebertragen(); }));
  connect(btn_pruefend, &QPushButton::clicked, this, sicher([this] { pruefend_uebertragen(); }));
  connect(btn_erkennen, &QPushButton::clicked, this, sicher([this] { automatisch_erkennen(); }));
  connect(btn_abbrechen, &QPushButton::clicked, this, sicher([this] { lauf_abbrechen(); }));
  connect(btn_oeffnen, &QPushButton::clicked, this, sicher([this] { artikel_oeffnen(); }));
  for (QListWidget* liste : {offen_liste, zugeordnet_liste}) {
    connect(liste, &QListWidget::itemDoubleClicked, this, sicher([this] { artikel_oeffnen(); }));
    connect(liste, &QListWidget::currentRowChanged, this, sicher([this] { _oeffnen_knopf_auffrischen(); }));
  }
  // Switching the tab changes which list counts, so the open button has to be judged anew.
  connect(reiter, &QTabWidget::currentChanged, this, sicher([this] { _oeffnen_knopf_auffrischen(); }));
}

void VorlagenDialog::_status(const QString& text) { status->setText(text); }

// Goes by the selection, not the current cell, so a cleared selection yields an empty string,
// which the callers treat as no shop. The domain is taken from the item data of the shop column,
// whichever cell of the row comes first in the selection.
QString VorlagenDialog::gewaehlte_domain() const {
  const QList<QTableWidgetItem*> gewaehlt = shoptabelle->selectedItems();
  if (gewaehlt.isEmpty()) return {};
  const QTableWidgetItem* erste = shoptabelle->item(gewaehlt.first()->row(), vorlagen::SPALTE_SHOP);
  return erste ? erste->data(vorlagen::ROLLE_DOMAIN).toString() : QString();
}

// Returns a copy, and commands depend on that: loeschen() and schnell_uebertragen() still name the
// variant in the status after tabelle_laden() has rebuilt the list and deleted the item it came
// from.
std::optional<Variante> VorlagenDialog::gewaehlte_variante() const {
  const QListWidgetItem* eintrag = variantenliste->currentItem();
  if (!eintrag) return std::nullopt;
  const QVariant daten = eintrag->data(vorlagen::ROLLE_VARIANTE);
  if (!daten.canConvert<Variante>()) return std::nullopt;
  return daten.value<Variante>();
}

// ---- loading --------------------------------------------------------------------------------------

bool VorlagenDialog::shop_waehlen(const QString& domain) {
  // Compares the stored domain exactly. With no match the selection stays as it was and false is
  // returned. Selecting another row fires the selection signal, unless the caller blocks it as
  // tabelle_laden() does.
  for (int zeile = 0; zeile < shoptabelle->rowCount(); ++zeile) {
    QTableWidgetItem* erste = shoptabelle->item(zeile, vorlagen::SPALTE_SHOP);
    if (erste && erste->data(vorlagen::ROLLE_DOMAIN).toString() == domain) {
      shoptabelle->selectRow(zeile);
      shoptabelle->scrollToItem(erste);
      return true;
    }
  }
  return false;
}

// Rebuilds the shop table from the database and keeps the chosen shop by its domain, since row
// numbers may shift. If the shop is gone, nothing is selected and the chain below empties the
// other panes.
void VorlagenDialog::tabelle_laden() {
  const QString vorher = gewaehlte_domain();
  std::vector<Shopeintrag> shops = db->variantenuebersicht();
  // An old single template becomes a variant; upkeep, not a change of the user's.
  for (Shopeintrag& shop : shops)
    if (shop.varianten.empty() && db->varianten_nachziehen(shop.domain)) shop.varianten = db->varianten(shop.domain);

  {
    // Clearing, shrinking and selecting could otherwise start _shop_gewechselt() on a half-filled
    // table. The block ends before the explicit call below.
    const QSignalBlocker still(shoptabelle);
    shoptabelle->clearSelection();
    shoptabelle->setRowCount(0);
    shoptabelle->setRowCount(int(shops.size()));
    for (int zeile = 0; zeile < int(shops.size()); ++zeile) {
      const Shopeintrag& shop = shops[std::size_t(zeile)];
      // Both kinds count as work left: 2 not set up and 3 never checked show as 5. Zero shows as a
      // dash, and the tooltip keeps the two numbers apart.
      const qint64 zu_pruefen = shop.offen + shop.ungeprueft;
      const QString tipp = layouthilfe::tipp(
          QStringList{shop.domain,
                      shop.artikel == 1 ? t(u"1 Artikel"_s)
                                        : t(u"{n} Artikel"_s).replace(u"{n}"_s, QString::number(shop.artikel)),
                      shop.varianten.size() == 1
                          ? t(u"1 Vorlage"_s)
                          : t(u"{n} Vorlagen"_s).replace(u"{n}"_s, QString::number(shop.varianten.size())),
                      t(u"{n} noch nicht eingerichtet"_s).replace(u"{n}"_s, QString::number(shop.offen)),
                      t(u"{n} eingerichtet, aber nie geprüft"_s).replace(u"{n}"_s, QString::number(shop.ungeprueft))}
              .join(u'\n'));
      auto* name = new QTableWidgetItem(shop.domain);
      name->setData(vorlagen::ROLLE_DOMAIN, shop.domain);
      auto* anzahl = new QTableWidgetItem(QString::number(shop.artikel));
      auto* offen = new QTableWidgetItem(zu_pruefen == 0 ? u"—"_s : QString::number(zu_pruefen));
      for (QTableWidgetItem* zelle : {name, anzahl, offen}) zelle->setToolTip(tipp);
      anzahl->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      offen->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      shoptabelle->setItem(zeile, vorlagen::SPALTE_SHOP, name);
      shoptabelle->setItem(zeile, vorlagen::SPALTE_ARTIKEL, anzahl);
      shoptabelle->setItem(zeile, vorlagen::SPALTE_ZU_PRUEFEN, offen);
    }
    if (!vorher.isEmpty()) shop_waehlen(vorher);
  }
  // Called even when the same shop is selected again, because its variants or articles may have
  // changed.
  _shop_gewechselt();
}

// Fills the variant list and selects its first entry, then passes on to _vorlage_gewechselt(),
// sets the shop's buttons and writes the status. An earlier choice of variant is not restored
// after a reload.
void VorlagenDialog::_shop_gewechselt() {
  const QString domain = gewaehlte_domain();
  const std::vector<Variante> varianten = domain.isEmpty() ? std::vector<Variante>{} : db->varianten(domain);
  {
    const QSignalBlocker still(variantenliste);
    variantenliste->clear();
    for (const Variante& variante : varianten) {
      auto* eintrag = new QListWidgetItem(vorlagen::variantentext(variante));
      // The whole variant is stored in the item as a copy, so gewaehlte_variante() needs no
      // further read. It is as fresh as the last reload, which is why commands reload after
      // writing.
      eintrag->setData(vorlagen::ROLLE_VARIANTE, QVariant::fromValue(variante));
      eintrag->setToolTip(vorlagen::ART_TEXT(variante.art));
      variantenliste->addItem(eintrag);
    }
    if (!varianten.empty()) variantenliste->setCurrentRow(0);
  }
  ueberschrift_varianten->setText(varianten.empty() ? t(u"Vorlagen dieses Shops"_s)
                                                    : t(u"Vorlagen dieses Shops"_s) + u" ("_s +
                                                          QString::number(varianten.size()) + u')');
  _vorlage_gewechselt();

  // The buttons differ in what they need: taking from an article and detecting work without a
  // template, applying needs at least one.
  const bool laeuft = bool(lauf);
  btn_aus_artikel->setEnabled(!laeuft && !domain.isEmpty());
  btn_erkennen->setEnabled(!laeuft && !domain.isEmpty());
  btn_pruefend->setEnabled(!laeuft && !varianten.empty());
  // The && chain stops early, so the plan is asked for only with a shop chosen and no run going.
  // The button stays off when there is nothing to merge.
  btn_bereinigen->setEnabled(!laeuft && !domain.isEmpty() && !db->varianten_zusammenfuehrungsplan(domain).empty());

  if (domain.isEmpty()) {
    _status(t(u"Einen Shop in der Liste auswählen."_s));
  } else if (varianten.empty()) {
    _status(t(u"Für {domain} gibt es noch keine Vorlage. Einen Artikel dieses Shops einrichten und speichern – oder "
              u"hier eine aus einem bereits eingerichteten Artikel holen."_s)
                .replace(u"{domain}"_s, domain));
  } else {
    // Counted with the same test _artikellisten_laden() uses, so this number agrees with the one
    // on the tab.
    qint64 offen = 0;
    for (const Quelle& quelle : db->artikel_mit_domain(domain))
      if (db->artikel_einrichtung_offen(quelle)) ++offen;
    _status((varianten.size() == 1
                 ? t(u"{domain}: {gesamt} Artikel, davon {offen} noch nicht erfolgreich geprüft. 1 Vorlage hinterlegt."_s)
                 : t(u"{domain}: {gesamt} Artikel, davon {offen} noch nicht erfolgreich geprüft. {k} Vorlagen "
                     u"hinterlegt."_s))
                .replace(u"{domain}"_s, domain)
                .replace(u"{gesamt}"_s, QString::number(db->domain_uebersicht(domain).gesamt))
                .replace(u"{offen}"_s, QString::number(offen))
                .replace(u"{k}"_s, QString::number(varianten.size())));
  }
}

// Shows the chosen variant on the right, or clears that side when there is none. The lists are
// reloaded in both cases, because open articles are listed even for a shop without a template.
void VorlagenDialog::_vorlage_gewechselt() {
  const std::optional<Variante> variante = gewaehlte_variante();
  const bool laeuft = bool(lauf);
  for (QPushButton* knopf : {btn_umbenennen, btn_loeschen, btn_kopieren}) knopf->setEnabled(!laeuft && variante);
  // Emptied first, so the early return below leaves no fields of the previous variant.
  feldtabelle->setRowCount(0);
  if (!variante) {
    herkunft->setText(t(u"Keine Vorlage ausgewählt."_s));
    _artikellisten_laden(std::nullopt);
    return;
  }
  herkunft->setText(vorlagen::herkunftstext(*variante));
  feldtabelle->setRowCount(int(variante->felder.size()));
  for (int zeile = 0; zeile < int(variante->felder.size()); ++zeile) {
    const Feld& feld = variante->felder[std::size_t(zeile)];
    QString quelle, tipp;
    // Tells three kinds of origin apart by the selector. The test for @ comes first, since such a
    // selector is not blank either and would otherwise pass as a marked spot of the page.
    if (feld.selektor.startsWith(u'@')) {
      quelle = t(u"aus den Produktdaten des Shops"_s);
      tipp = t(u"Der Shop liefert diesen Wert maschinenlesbar mit (schema.org)."_s) + u'\n' +
             t(u"Diese Quelle geht auch dann nicht kaputt, wenn der Shop sein Aussehen ändert."_s);
    } else if (!texte::ist_leer(feld.selektor)) {
      quelle = t(u"von einer markierten Stelle der Seite"_s);
      tipp = t(u"Gespeicherte Stelle:"_s) + u"\n  "_s + feld.selektor;
      // A missing list of alternatives is treated like an empty one; the heading appears only when
      // there are ways to list.
      const QStringList alt = feld.selektor_alt.value_or(QStringList{});
      if (!alt.isEmpty()) {
        tipp += u"\n\n"_s + t(u"Ausweichwege, falls sich das Layout ändert:"_s);
        for (const QString& weg : alt) tipp += u"\n  "_s + weg;
      }
    } else {
      quelle = t(u"— noch nicht festgelegt —"_s);
      tipp = t(u"Dieses Feld wird bei der Abfrage übersprungen."_s);
    }
    auto* quellzelle = new QTableWidgetItem(quelle);
    quellzelle->setToolTip(layouthilfe::tipp(tipp));  // selectors come from pages
    feldtabelle->setItem(zeile, 0, new QTableWidgetItem(sprache::feldname(feld.name)));
    feldtabelle->setItem(zeile, 1, new QTableWidgetItem(feld.ist_preis ? t(u"ja"_s) : t(u"nein"_s)));
    feldtabelle->setItem(zeile, 2, quellzelle);
  }
  _artikellisten_laden(variante);
}

void VorlagenDialog::_artikellisten_laden(const std::optional<Variante>& variante) {
  const QString domain = gewaehlte_domain();
  std::vector<Quelle> quellen = domain.isEmpty() ? std::vector<Quelle>{} : db->artikel_mit_domain(domain);

  // These point into `quellen`, which must not change until the items are built; sorting moves
  // pointers rather than whole records. The two tests below are independent, so a source can land
  // in both lists.
  std::vector<const Quelle*> offen, zugeordnet;
  for (const Quelle& quelle : quellen) {
    if (db->artikel_einrichtung_offen(quelle)) offen.push_back(&quelle);
    if (variante && spalte(quelle, u"vorlage_name"_s) == variante->name) zugeordnet.push_back(&quelle);
  }
  std::sort(offen.begin(), offen.end(), [](const Quelle* a, const Quelle* b) { return id_von(*a) > id_von(*b); });
  // Latest check first, then newest id; never checked last. ISO stamps sort as text.
  std::sort(zugeordnet.begin(), zugeordnet.end(), [](const Quelle* a, const Quelle* b) {
    const QString za = spalte(*a, u"vorlage_geprueft"_s), zb = spalte(*b, u"vorlage_geprueft"_s);
    // Where just one stamp is empty, the source with a stamp wins: for a filled and b empty,
    // zb.isEmpty() is true and a comes first. Equal stamps fall through to the id, which settles
    // the order.
    if (za.isEmpty() != zb.isEmpty()) return zb.isEmpty();
    if (za != zb) return za > zb;
    return id_von(*a) > id_von(*b);
  });

  {
    // Clearing the lists could otherwise call _oeffnen_knopf_auffrischen() in between; one call at
    // the end is enough.
    const QSignalBlocker still_offen(offen_liste), still_zugeordnet(zugeordnet_liste);
    offen_liste->clear();
    zugeordnet_liste->clear();
    for (const Quelle* quelle : offen) offen_liste->addItem(quelleneintrag(*quelle, false));
    for (const Quelle* quelle : zugeordnet) zugeordnet_liste->addItem(quelleneintrag(*quelle, true));
  }
  reiter->setTabText(vorlagen::REITER_OFFEN, t(u"Offen / nicht geprüft"_s) + u" ("_s +
                                                 QString::number(offen_liste->count()) + u')');
  reiter->setTabText(vorlagen::REITER_MIT_VORLAGE, t(u"Mit dieser Vorlage"_s) + u" ("_s +
                                                       QString::number(zugeordnet_liste->count()) + u')');
  // A refilled list has lost its choice, so the button must be judged again.
  _oeffnen_knopf_auffrischen();
}

// Brings the lists up to date for a single article without rereading the shop, so the other rows
// stay as they are. It removes the article from both lists and puts it back where it now belongs;
// one that no longer exists stays out.
void VorlagenDialog::_artikellisten_artikel_aktualisieren(qint64 artikel_id) {
  // From the end to the start, as taking out row 2 moves row 3 to 2 and a forward loop would skip
  // it. takeItem hands the item over, so it has to be deleted here.
  for (QListWidget* liste : {offen_liste, zugeordnet_liste})
    for (int i = liste->count() - 1; i >= 0; --i)
      if (liste->item(i)->data(vorlagen::ROLLE_ARTIKEL).toLongLong() == artikel_id) delete liste->takeItem(i);
  if (const std::optional<Quelle> quelle = db->artikel(artikel_id)) {
    // Row 0 is not the sorted place but puts the article just handled at the top; the next full
    // load sorts again.
    if (db->artikel_einrichtung_offen(quelle)) offen_liste->insertItem(0, quelleneintrag(*quelle, false));
    const std::optional<Variante> variante = gewaehlte_variante();
    if (variante && spalte(*quelle, u"vorlage_name"_s) == variante->name)
      zugeordnet_liste->insertItem(0, quelleneintrag(*quelle, true));
  }
  reiter->setTabText(vorlagen::REITER_OFFEN, t(u"Offen / nicht geprüft"_s) + u" ("_s +
                                                 QString::number(offen_liste->count()) + u')');
  reiter->setTabText(vorlagen::REITER_MIT_VORLAGE, t(u"Mit dieser Vorlage"_s) + u" ("_s +
                                                       QString::number(zugeordnet_liste->count()) + u')');
  _oeffnen_knopf_auffrischen();
}

QListWidget* VorlagenDialog::_sichtbare_liste() const {
  return reiter->currentIndex() == vorlagen::REITER_MIT_VORLAGE ? zugeordnet_liste : offen_liste;
}

// A row still marked in the hidden tab does not count; the choice is taken from the list the user
// sees.
std::optional<qint64> VorlagenDialog::_gewaehlte_quelle() const {
  const QListWidgetItem* eintrag = _sichtbare_liste()->currentItem();
  if (!eintrag) return std::nullopt;
  return eintrag->data(vorlagen::ROLLE_ARTIKEL).toLongLong();
}

// Has to run after a change of row, tab or `lauf`, as the button does not follow them by itself.
void VorlagenDialog::_oeffnen_knopf_auffrischen() { btn_oeffnen->setEnabled(!lauf && _gewaehlte_quelle()); }

// ---- commands ------------------------------------------------------------------------------------------

void VorlagenDialog::artikel_oeffnen() {
  if (lauf) return;  // the open button is locked while a run goes; so is the double click
  const std::optional<qint64> id = _gewaehlte_quelle();
  if (!id) {
    _status(t(u"Bitte zuerst einen Artikel auswählen."_s));
    return;
  }
  // Set before accept(), because that closes the window and the caller can read the id from then
  // on.
  artikel_oeffnen_id = *id;
  accept();
}

void VorlagenDialog::umbenennen() {
  const QString domain = gewaehlte_domain();
  const std::optional<Variante> variante = gewaehlte_variante();
  if (domain.isEmpty() || !variante || lauf) return;
  // No value means that the user cancelled; an unusable name is judged by the database call below.
  const std::optional<QString> neu =
      rueckfrage::text_eingeben(this, t(u"Vorlage umbenennen"_s),
                                t(u"Ein sprechender Name hilft später:"_s) + u'\n' +
                                    t(u"„Staffelpreis“, „Einzelpreis“, „Aktionsware“ …"_s),
                                variante->name);
  if (!neu) return;
  if (!db->variante_umbenennen(domain, variante->name, *neu)) {
    rueckfrage::information(this, t(u"Name nicht möglich"_s),
                            t(u"Der Name ist leer oder für diesen Shop schon vergeben."_s));
    return;
  }
  // Set after the write has succeeded, so a refused or cancelled rename does not count as a
  // change.
  geaendert = true;
  // The reload ends in _shop_gewechselt(), which writes its own status, so the message has to come
  // after it.
  tabelle_laden();
  _status(t(u"Vorlage heißt jetzt „{name}“."_s).replace(u"{name}"_s, texte::trimmen(*neu)));
}

// Takes the fields from the article chosen in the visible list if it is set up, else from the
// shop's stored template with the first set-up article as its origin. The name is then asked for,
// and nothing is written before it is given.
void VorlagenDialog::aus_artikel_holen() {
  const QString domain = gewaehlte_domain();
  if (domain.isEmpty() || lauf) return;

  Feldsatz felder;
  std::optional<Quelle> muster;
  if (const std::optional<qint64> gewaehlt = _gewaehlte_quelle()) {
    const Feldsatz eigene = felder_von(*db, *gewaehlt);
    // Fields without a selector are left out, as they would add nothing to a template that says
    // where values are found.
    if (db::hat_eingerichtete_nutzfelder(eigene)) {
      for (const Feld& feld : eigene)
        if (!texte::ist_leer(feld.selektor)) felder.push_back(feld);
      muster = db->artikel(*gewaehlt);
    }
  }
  if (felder.empty()) {
    if (const std::optional<Feldsatz> ersatz = db->vorlage_fuer_domain(domain)) felder = *ersatz;
    // Each test reads fields from the database, so the loop stops at the first hit. Without a hit
    // `muster` stays empty and is passed on like that when the template is saved.
    for (const Quelle& quelle : db->artikel_mit_domain(domain))
      if (db::hat_eingerichtete_nutzfelder(felder_von(*db, id_von(quelle)))) {
        muster = quelle;
        break;
      }
  }
  if (felder.empty()) {
    rueckfrage::information(this, t(u"Kein Muster gefunden"_s),
                            t(u"Für {domain} ist noch kein Artikel eingerichtet."_s).replace(u"{domain}"_s, domain) +
                                u"\n\n"_s +
                                t(u"Bitte zuerst einen Artikel dieses Shops öffnen, die Felder markieren und "
                                  u"speichern."_s));
    return;
  }

  const QString art = Datenbank::art_erkennen(felder);
  QStringList vergeben;
  for (const Variante& variante : db->varianten(domain)) vergeben << variante.name;
  const QString grundname = art == u"staffel"_s ? t(u"Staffelpreis"_s) : t(u"Einzelpreis"_s);
  QString vorschlag = grundname;
  // Counts from 2 until a name is free: with "Einzelpreis" and "Einzelpreis 2" taken it proposes
  // "Einzelpreis 3". The user can still type another name.
  for (int nr = 2; vergeben.contains(vorschlag); ++nr) vorschlag = grundname + u' ' + QString::number(nr);

  QStringList namen;
  for (const Feld& feld : felder) namen << sprache::feldname(feld.name);
  const std::optional<QString> name = rueckfrage::text_eingeben(
      this, t(u"Neue Vorlage"_s),
      t(u"Aus dem eingerichteten Artikel entsteht eine Vorlage mit den Feldern:"_s) + u"\n  "_s +
          namen.join(u", "_s) + u"\n\n"_s + t(u"Wie soll sie heißen?"_s),
      vorschlag);
  if (!name || texte::ist_leer(*name)) return;
  // The status below uses the name that comes back and falls back to the typed one when it is
  // empty.
  const QString gespeichert = db->variante_speichern(domain, texte::trimmen(*name), felder, art, muster);
  geaendert = true;
  tabelle_laden();
  _status(t(u"Vorlage „{name}“ für {domain} angelegt: {felder}"_s)
              .replace(u"{name}"_s, gespeichert.isEmpty() ? texte::trimmen(*name) : gespeichert)
              .replace(u"{domain}"_s, domain)
              .replace(u"{felder}"_s, namen.join(u", "_s)));
}

void VorlagenDialog::loeschen() {
  const QString domain = gewaehlte_domain();
  const std::optional<Variante> variante = gewaehlte_variante();
  if (domain.isEmpty() || !variante || lauf) return;
  const QString text = t(u"Die Vorlage „{name}“ für {domain} löschen?"_s)
                           .replace(u"{name}"_s, variante->name)
                           .replace(u"{domain}"_s, domain) +
                       u"\n\n"_s +
                       t(u"Bereits eingerichtete Artikel bleiben unverändert."_s);
  // No is the default button, so pressing Enter does not delete.
  if (rueckfrage::frage(this, t(u"Vorlage löschen"_s), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  db->variante_loeschen(domain, variante->name);
  geaendert = true;
  tabelle_laden();
  _status(t(u"Vorlage „{name}“ gelöscht."_s).replace(u"{name}"_s, variante->name));
}

// `automatisch` silences the message that there is nothing to merge; the question before the merge
// is asked in both cases.
void VorlagenDialog::aehnliche_zusammenfuehren(bool automatisch) {
  const QString domain = gewaehlte_domain();
  if (domain.isEmpty() || lauf) return;
  // The plan is made once, shown to the user and handed unchanged to varianten_zusammenfuehren(),
  // so what is confirmed is what is passed on.
  const Zusammenfuehrungsplan plan = db->varianten_zusammenfuehrungsplan(domain);
  if (plan.empty()) {
    if (!automatisch)
      rueckfrage::information(this, t(u"Keine ähnlichen Vorlagen"_s),
                              t(u"Für diesen Händler gibt es derzeit keine gleichartigen Einzel- oder "
                                u"Staffelpreis-Vorlagen zum Zusammenführen."_s));
    return;
  }

  QStringList zusammenfassung, einzelheiten;
  QStringList in_gruppen;
  // Each group gives one line for the summary and one block of details. A group of 3 templates
  // with 12 articles and the target "Einzelpreis" reads "Einzelpreis: 3 → 1 Vorlage „Einzelpreis“
  // · 12 Artikel".
  for (const Zusammenfuehrungsgruppe& gruppe : plan) {
    const QString art = gruppe.art == u"staffel"_s ? t(u"Staffelpreis"_s) : t(u"Einzelpreis"_s);
    zusammenfassung << t(u"{art}: {n} → 1 Vorlage „{ziel}“ · {k} Artikel"_s)
                           .replace(u"{art}"_s, art)
                           .replace(u"{n}"_s, QString::number(gruppe.namen.size()))
                           .replace(u"{ziel}"_s, gruppe.ziel)
                           .replace(u"{k}"_s, QString::number(gruppe.artikel));
    QString block = art + u" → "_s + gruppe.ziel;
    for (const QString& name : gruppe.namen) block += u"\n  "_s + name;
    QStringList rollen;
    for (const QString& rolle : gruppe.nachweis) rollen << rollenname(rolle);
    block += u"\n  "_s + t(u"Technischer Nachweis: {rollen}"_s).replace(u"{rollen}"_s, rollen.join(u", "_s));
    einzelheiten << block;
    in_gruppen << gruppe.namen;
  }
  QStringList abweichend;
  // Lists what the merge leaves alone: templates of kind einzel or staffel that are in no group. A
  // template of another kind is not mentioned.
  for (const Variante& variante : db->varianten(domain)) {
    const QString art = Datenbank::_technische_variantenart(variante);
    if ((art == u"einzel"_s || art == u"staffel"_s) && !in_gruppen.contains(variante.name)) abweichend << variante.name;
  }
  if (!abweichend.isEmpty()) {
    zusammenfassung << (abweichend.size() == 1
                            ? t(u"1 technisch abweichende Vorlage bleiben unverändert"_s)
                            : t(u"{n} technisch abweichende Vorlagen bleiben unverändert"_s)
                                  .replace(u"{n}"_s, QString::number(abweichend.size())));
    QString block = t(u"Nicht automatisch zusammengeführt (abweichende Fundwege):"_s);
    for (const QString& name : abweichend) block += u"\n  "_s + name;
    einzelheiten << block;
  }

  // The box door shows one text: the question comes last, the details before the explanation.
  const QString text = t(u"Lumeranthe hat gleichartige Vorlagen gefunden:"_s) + u"\n\n"_s +
                       zusammenfassung.join(u'\n') + u"\n\n"_s + einzelheiten.join(u"\n\n"_s) + u"\n\n"_s +
                       t(u"Die Namen der Vorlagen werden nicht zur Erkennung verwendet. Lumeranthe vergleicht die "
                         u"technischen Fundwege von Preis, Produktüberschrift, Händlernummer und Staffel-Tabelle. "
                         u"Einzelpreis und Staffelpreis bleiben strikt getrennt. Sämtliche bisherigen Preisstellen "
                         u"werden in der verbleibenden Vorlage als Ausweichwege aufgehoben. Die Artikelzuordnungen "
                         u"werden übernommen."_s) +
                       u"\n\n"_s + t(u"Jetzt zusammenführen?"_s);
  // Yes is the default here, unlike for deleting, so Enter starts the merge.
  if (rueckfrage::frage(this, t(u"Ähnliche Vorlagen zusammenführen"_s), text, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::Yes) != QMessageBox::Yes)
    return;
  const Zusammenfuehrungsergebnis ergebnis = db->varianten_zusammenfuehren(domain, plan);
  geaendert = true;
  tabelle_laden();
  _status((ergebnis.entfernt == 1 ? t(u"1 doppelte/ähnliche Vorlage zusammengeführt"_s)
                                   : t(u"{n} doppelte/ähnliche Vorlagen zusammengeführt"_s)
                                         .replace(u"{n}"_s, QString::number(ergebnis.entfernt))) +
          u" · "_s +
          (ergebnis.artikel == 1 ? t(u"1 Artikelzuordnung übernommen."_s)
                                 : t(u"{n} Artikelzuordnungen übernommen."_s)
                                       .replace(u"{n}"_s, QString::number(ergebnis.artikel))));
}

// Copies the fields of the chosen template to many sources without opening a page. The user picks
// the targets, the writes run as one transaction, and a failure is passed on after the rollback.
void VorlagenDialog::schnell_uebertragen() {
  const QString domain = gewaehlte_domain();
  const std::optional<Variante> variante = gewaehlte_variante();
  if (domain.isEmpty() || !variante || lauf) return;

  const std::vector<Quelle> alle = db->artikel_mit_domain(domain);
  // `jede` takes the ids of all sources of the shop, `offen` those among them whose fields do not
  // count as set up; a source in `offen` is therefore in `jede` as well.
  std::vector<qint64> offen, jede;
  for (const Quelle& quelle : alle) {
    const qint64 id = id_von(quelle);
    jede.push_back(id);
    if (!db::hat_eingerichtete_nutzfelder(felder_von(*db, id))) offen.push_back(id);
  }
  QStringList knoepfe;
  // -1 stands for a button that is not offered. With 4 of 10 open the buttons are 0 for the 4, 1
  // for the 10 and 2 for cancel; with none open they are 0 for the 10 and 1 for cancel.
  int nur_offene = -1, alle_knopf = -1;
  if (!offen.empty()) {
    nur_offene = int(knoepfe.size());
    knoepfe << t(u"Nur die {n} noch nicht eingerichteten"_s).replace(u"{n}"_s, QString::number(offen.size()));
  }
  if (!jede.empty()) {
    alle_knopf = int(knoepfe.size());
    knoepfe << t(u"Alle {n} – auch eingerichtete"_s).replace(u"{n}"_s, QString::number(jede.size()));
  }
  const int abbrechen = int(knoepfe.size());
  knoepfe << t(u"Abbrechen"_s);
  const QString text = t(u"Vorlage „{name}“ auf Artikel von {domain} kopieren."_s)
                           .replace(u"{name}"_s, variante->name)
                           .replace(u"{domain}"_s, domain) +
                       u"\n\n"_s +
                       t(u"Die Seiten werden dabei nicht geöffnet. Hat der Shop mehrere Seitenaufbauten, bekommt ein "
                         u"Teil der Artikel die falsche Vorlage."_s) +
                       u"\n\n"_s + t(u"Worauf soll übertragen werden?"_s);
  // Overwriting set-up sources is never the Enter key's choice.
  const int wahl = rueckfrage::wahl(this, rueckfrage::Art::frage, t(u"Ohne Prüfen übertragen"_s), text, knoepfe,
                                    nur_offene >= 0 ? nur_offene : abbrechen, abbrechen);
  // The test for a negative answer is needed: a -1 would equal the -1 of a button that is not
  // offered and pass as a choice.
  if (wahl < 0 || (wahl != nur_offene && wahl != alle_knopf)) return;
  const std::vector<qint64>& ziele = wahl == nur_offene ? offen : jede;

  // One transaction for every target: a failure leaves all of them as they were. Writes the
  // caller left pending are kept apart first.
  db->con.commit();
  try {
    for (const qint64 id : ziele) {
      // Fields and template name are written as a pair for each source, so a source does not carry
      // the fields of one template under the name of another.
      db->felder_ersetzen(id, variante->felder, false);
      db->artikel_variante_merken(id, variante->name, false, false);
    }
    db->con.commit();
  } catch (...) {
    // Undoes the sources already written in this loop. Rethrowing skips the flag, the reload and
    // the success message below.
    db->con.rollback();
    throw;
  }
  geaendert = true;
  tabelle_laden();
  // The hint takes the button's own caption and strips the ellipsis, so both stay alike when the
  // caption or its translation changes.
  _status(t(u"Vorlage „{name}“ auf {n} Artikel kopiert – ungeprüft. Mit „{knopf}“ lässt sich das nachholen."_s)
              .replace(u"{knopf}"_s, texte::trimmen(btn_pruefend->text().remove(u'…')))
              .replace(u"{name}"_s, variante->name)
              .replace(u"{n}"_s, QString::number(ziele.size())));
}

// ---- closing ---------------------------------------------------------------------------------------------

void VorlagenDialog::done(int ergebnis) {
  // accept() and reject() both end here, so a run still going is stopped before the dialog closes.
  if (lauf) lauf_abbrechen();
  QDialog::done(ergebnis);
}

void VorlagenDialog::closeEvent(QCloseEvent* ereignis) {
  // QDialog turns a close event into reject() only while the window is visible; stopping the run
  // here covers the other case too.
  if (lauf) lauf_abbrechen();
  QDialog::closeEvent(ereignis);
}

// The main window's constructor: the store, the neighbours' start-up calls, the widget tree,
// the connections, the shortcuts and the timers of the start phase.

#include "mainwindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "browser.h"
#include "db.h"
#include "detailspalte.h"
#include "ereignishaken.h"
#include "fenster.h"
#include "rueckfrage.h"
#include "layouthilfe.h"
#include "laufzusammenfassung.h"
#include "runner.h"
#include "listenmodell.h"
#include "listentabelle.h"
#include "matcher.h"
#include "mitteilungsleiste.h"
#include "programm.h"
#include "ressourcen.h"
#include "schrittleiste_rahmen.h"
#include "sprache.h"
#include "steuersaetze.h"
#include "verlaufsdiagramm.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// Narrower, the list would be a sliver beside the detail column and the ribbon's main commands
// would wrap onto a second row.
constexpr int MINDESTBREITE = 760;

QPushButton* knopf(const QString& text, QWidget* eltern = nullptr) { return new QPushButton(text, eltern); }

// The bars between the header and the bottom row, with the list area among them. Each of them
// may be shown at any time and the wrapping rows grow taller in a narrow window; when together
// they need more than the window has, this part scrolls instead of pushing the window (and the
// status line with it) past the screen's edge.
class Mittelinhalt : public QWidget {
 public:
  // The scroll area would hold the content at its preferred height and scroll much too early:
  // only the minimum is needed, the list area takes what is left.
  int heightForWidth(int breite) const override {
    return layout() ? layout()->totalMinimumHeightForWidth(breite) : QWidget::heightForWidth(breite);
  }
};

class Mittelrolle : public QScrollArea {
 public:
  Mittelrolle() {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inhalt = new Mittelinhalt;
    spalte = new QVBoxLayout(inhalt);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(12);
    setWidget(inhalt);
  }

  // As wide as the content's widest part (the list area and the detail column have a floor),
  // with room for the scroll bar; as low as the scroll area itself.
  QSize minimumSizeHint() const override {
    const int breite = widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width();
    return {breite, QScrollArea::minimumSizeHint().height()};
  }

  bool eventFilter(QObject* gegenstand, QEvent* ereignis) override {
    if (gegenstand == widget() && ereignis->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(gegenstand, ereignis);
  }

  QVBoxLayout* spalte = nullptr;
};

// The status line: one plain-text line that never widens the window. A message longer than the
// line is cut with an ellipsis and shown whole as its tooltip.
class Statuszeile : public QLabel {
 public:
  explicit Statuszeile(const QString& text) : QLabel(text) {
    setTextFormat(Qt::PlainText);  // messages carry names and addresses from the store
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }

  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* ereignis) override {
    if (!abgeschnitten()) {
      QLabel::paintEvent(ereignis);
      return;
    }
    QPainter maler(this);
    const QRect platz = contentsRect();
    style()->drawItemText(&maler, platz, static_cast<int>(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          fontMetrics().elidedText(text(), Qt::ElideRight, platz.width()), foregroundRole());
  }

  bool event(QEvent* ereignis) override {
    if (ereignis->type() == QEvent::ToolTip && toolTip().isEmpty()) {
      if (abgeschnitten()) {
        QToolTip::showText(static_cast<QHelpEvent*>(ereignis)->globalPos(), layouthilfe::tipp(text()), this);
      } else {
        QToolTip::hideText();
      }
      return true;
    }
    return QLabel::event(ereignis);
  }

 private:
  bool abgeschnitten() const { return fontMetrics().horizontalAdvance(text()) > contentsRect().width(); }
};

}  // namespace

Hauptfenster::Hauptfenster(bool still_, QWidget* eltern) : QMainWindow(eltern), still(still_) {
  beenden_erzwungen = false;

  // The store first. An error here (damaged or locked file, full disk) leaves the constructor;
  // the start sequence shows it.
  db = std::make_unique<Datenbank>();
  // Folders of deleted profiles go before the browser layer opens any profile.
  db->profilordner_aufraeumen();

  // Browser layer: every profile's folder, then the profiles themselves, so stored cookies are
  // loaded before the first page needs them.
  browser::ordnerzuordnung_setzen(db->profilordner_zuordnung());
  browser::profile_vorwaermen(db->profilnamen());
  matcher::woerterbuch_setzen(db->woerterbuch(u"abkuerzung"_s), db->woerterbuch(u"synonym"_s));
  // The vendor's checked VAT rules hold from the first figure on, not only after a fetch.
  steuersaetze::gespeichert_anwenden(*db);
  browser::user_agent_setzen(db->einstellung(einstellungstabelle::user_agent));
  browser::bilder_laden_setzen(db->einstellung(einstellungstabelle::bilder_laden));

  theme::regeln_anwenden(QCoreApplication::instance());
  dunkel = db->einstellung(einstellungstabelle::thema) == u"dunkel"_s;
  farben = theme::palette(dunkel);

  schritte = std::make_unique<Schrittverlauf>(*db);
  lauf = nullptr;
  _details_gewuenscht = db->einstellung(einstellungstabelle::details_sichtbar);

  setWindowTitle(QString::fromUtf8(programm::PROGRAMM));
  setWindowIcon(ressourcen::programm_icon());
  _wecker(u"_logo_vom_server_aktualisieren"_s, LOGO_MS, [this] { _logo_vom_server_aktualisieren(); });

  Artikelliste::Anbindung liste_anbindung;
  liste_anbindung.datenbank_offen = [this] { return _datenbank_offen(); };
  liste_anbindung.abfangen = [this](const std::function<void()>& tun) { return _abfangen(tun); };
  liste_anbindung.reiter_waehlen = [this](const QString& schluessel) { reiter_waehlen(schluessel); };
  liste_anbindung.melden = [this](const QString& text) { meldung->setText(text); };
  liste_anbindung.lauf_chip_text = [this](const QString& schluessel) {
    return laufzusammenfassung ? laufzusammenfassung->chip_text(schluessel) : QString();
  };
  liste_anbindung.band_zustand = [this] {
    if (!baender.empty()) band_zustand();
  };
  // Without the details pane the ribbon is what refreshes.
  liste_anbindung.detail_anzeigen = [this] {
    if (detailbereich && detailbereich->feldtabelle)
      detail_anzeigen();
    else if (!baender.empty())
      band_zustand();
  };
  liste_anbindung.umgebung_auffrischen = [this](const Listenvorrat& gemerkt, const std::vector<Quelle>& quellen) {
    _umgebung_auffrischen(gemerkt, quellen);
  };
  liste_anbindung.aenderungen_offen = [this](bool offen) {
    if (btn_quittieren) btn_quittieren->setEnabled(offen);
  };
  liste_anbindung.heim_waehrung = [this] { return _heim_waehrung(); };
  artikelliste = new Artikelliste(db, farben, this, std::move(liste_anbindung));

  _teilertakt = new QTimer(this);
  _teilertakt->setObjectName(u"_teilertakt"_s);
  _teilertakt->setSingleShot(true);
  _teilertakt->setInterval(400);

  // The widget tree, top to bottom.
  _befehlsknoepfe_machen();
  auto* mitte = new QWidget(this);
  mitte->setMinimumWidth(MINDESTBREITE);
  auto* zentral = new QVBoxLayout(mitte);
  zentral->setContentsMargins(16, 14, 16, 12);
  zentral->setSpacing(12);
  setCentralWidget(mitte);

  _kopf_bauen(zentral);
  auto* mittelteil = new Mittelrolle;
  mittelteil->setObjectName(u"mittelteil"_s);
  QVBoxLayout* mittel = mittelteil->spalte;
  _mitteilungsleiste_bauen(mittel);
  _filterleiste_bauen(mittel);
  _schrittleiste_bauen(mittel);

  hauptteiler = new QSplitter(Qt::Horizontal);
  stapel = new QStackedWidget;
  stapel->addWidget(_startseite_bauen());
  tabelle = artikelliste->tabelle_bauen();
  stapel->addWidget(tabelle);
  stapel->addWidget(_shopseite_bauen());
  hauptteiler->addWidget(stapel);
  _detailbereich_machen();
  detailspalte = detailbereich->bauen(btn_suchen);
  hauptteiler->addWidget(detailspalte);
  mittel->addWidget(hauptteiler, 1);

  _laufzusammenfassung_bauen(mittel);
  mittel->addWidget(detailbereich->pruefbereich_bauen());
  zentral->addWidget(mittelteil, 1);
  _fusszeile_bauen(zentral);

  // Splitter and details button, before anything is connected, so nothing is saved.
  hauptteiler->setStretchFactor(0, 4);
  hauptteiler->setStretchFactor(1, 1);
  hauptteiler->setSizes({1040, 300});
  const QString teiler = db->einstellung(einstellungstabelle::teiler_stand);
  if (!teiler.isEmpty()) {
    const QByteArray stand = QByteArray::fromHex(teiler.toLatin1());
    if (!stand.isEmpty()) hauptteiler->restoreState(stand);  // a state that does not decode is ignored
  }
  _details_knopf_aktualisieren();

  _verbinden();
  _tastenkuerzel();

  thema_anwenden();
  _filterlisten_fuellen();
  tabelle_laden();
  schritte_anzeigen();
  zeitplan_anzeigen();
  _zurueck_anzeigen();

  // Timers of every mode. The vendor checks, the messages timer, the tour, the tray and (in an
  // interactive start) the schedule tick wait for the terms consent: _nach_zustimmung_starten.
  _wecker(u"_automatische_sicherung_pruefen"_s, SICHERUNG_MS, [this] { _automatische_sicherung_pruefen(); });
  _wecker(u"_automatische_speicherpflege_pruefen"_s, SPEICHERPFLEGE_MS,
          [this] { _automatische_speicherpflege_pruefen(); });
  if (still) {
    // No consent gate runs in a silent start.
    _zeitplanwecker = _wecker(u"_zeitplanwecker"_s, ZEITPLAN_TAKT_MS, [this] { _zeitplan_pruefen(); }, true);
  }

  _statusmeldung_beim_start();

  _fenstergroesse_anwenden();
  _wecker(u"_detailbreite_sicherstellen"_s, 0, [this] { _detailbreite_sicherstellen(); });

  if (!still && _reiter == u"shops"_s && shoptabelle) {
    _oberflaeche_anpassen();
    shopliste_laden();
    band_zustand();
  }
}

Hauptfenster::~Hauptfenster() {
  _logo_auftrag.reset();
  // The dashboard is a top-level window without parent that holds the store.
  delete _auswertungsfenster.data();
  // Every child (dialogs, the run with its pages, the tray) goes while the store object still
  // exists; members would otherwise be destroyed before the base class deletes the children.
  QList<QPointer<QObject>> kinder;
  for (QObject* kind : children())
    if (!qobject_cast<QLayout*>(kind)) kinder << kind;  // the window's own layout stays to the end
  for (const QPointer<QObject>& kind : kinder) delete kind.data();
  // The store goes last; closing it again changes nothing for a store already closed.
}

bool Hauptfenster::_datenbank_offen() const { return db && db->con.offen(); }

bool Hauptfenster::_abfangen(const std::function<void()>& tun) {
  return fenster::abfangen(db ? &db->con : nullptr, tun, [this](const QString& text) { _fehler_melden(text); });
}

void Hauptfenster::_fehler_melden(const QString& text) {
  // A closed store means the window is going: nobody is left to read a box.
  if (!_datenbank_offen()) {
    qWarning("%s", qUtf8Printable(text));
    return;
  }
  // A step the failed command took stays: what it committed before it failed can be undone.
  _zurueck_anzeigen();
  if (meldung) meldung->setText(text.simplified());
  if (still)
    mainwindow::ausgeben(text);
  else
    rueckfrage::kritisch(this, t(u"Befehl nicht ausgeführt"_s), text);
}

QTimer* Hauptfenster::_wecker(const QString& name, int ms, std::function<void()> ziel, bool wiederholt) {
  auto* wecker = new QTimer(this);
  wecker->setObjectName(name);
  wecker->setSingleShot(!wiederholt);
  wecker->setInterval(ms);
  connect(wecker, &QTimer::timeout, this, _sicher([this, ziel = std::move(ziel)] {
    // Nothing runs on a closed store, e.g. while the browser flush keeps the loop alive after
    // the close handling.
    if (_datenbank_offen()) ziel();
  }));
  wecker->start();
  return wecker;
}

void Hauptfenster::_nach_zustimmung_starten() {
  if (_zustimmung_gestartet) return;
  _zustimmung_gestartet = true;
  if (!still) {
    _wecker(u"_versionspflicht_pruefen"_s, VERSIONSPFLICHT_MS, [this] { _versionspflicht_pruefen(); });
    if (!db->einstellung(einstellungstabelle::tour_gemacht))
      _wecker(u"_tour_beim_erststart"_s, TOUR_MS, [this] { _tour_beim_erststart(); });
    _wecker(u"_mitteilungen_pruefen"_s, MITTEILUNGEN_MS, [this] { _mitteilungen_pruefen(); });
    _wecker(u"_shopregeln_pruefen"_s, SHOPREGELN_MS, [this] { _shopregeln_pruefen(); });
    _wecker(u"_agb_pruefen"_s, AGB_MS, [this] { _agb_pruefen(); });
    _wecker(u"_konfig_pruefen"_s, KONFIG_MS, [this] { _konfig_pruefen(); });
    mitteilungsleiste->_mitteilungswecker =
        _wecker(u"_mitteilungswecker"_s, MITTEILUNGEN_TAKT_MS, [this] { _mitteilungen_pruefen(); }, true);
  }
  if (!_zeitplanwecker)
    _zeitplanwecker = _wecker(u"_zeitplanwecker"_s, ZEITPLAN_TAKT_MS, [this] { _zeitplan_pruefen(); }, true);
  _ablage_einrichten();
}

void Hauptfenster::_statusmeldung_beim_start() {
  QStringList teile;
  if (db->wiederhergestellte_preise > 0)
    teile << QString::number(db->wiederhergestellte_preise) + u" letzte Preise"_s;
  if (db->wiederhergestellte_feldwerte > 0)
    teile << QString::number(db->wiederhergestellte_feldwerte) + u" weitere Feldwerte"_s;
  if (!teile.isEmpty())
    meldung->setText(teile.join(u", "_s) +
                     u8(" aus dem Preisverlauf wiederhergestellt; fehlgeschlagene Abrufe bleiben gekennzeichnet."));
  _uebernahme_melden();
}

// ---- the widget tree ----------------------------------------------------------------------

void Hauptfenster::_befehlsknoepfe_machen() {
  auto machen = [this](QPushButton*& ziel, const QString& text = {}) {
    ziel = knopf(text, this);
    ziel->hide();
  };
  machen(btn_zurueck);
  btn_zurueck->setEnabled(false);
  btn_zurueck->setFixedSize(38, 34);
  btn_zurueck->setIconSize(QSize(17, 17));
  btn_zurueck->setShortcut(QKeySequence(u"Ctrl+Z"_s));
  btn_zurueck->setToolTip(t(u"Letzten Vorgang zurücknehmen (Strg+Z)"_s));
  machen(btn_neu, t(u"Artikel anlegen"_s));
  machen(btn_marktvergleich, t(u"Marktvergleich"_s));
  machen(btn_alle, t(u"Preise aktualisieren  ▾"_s));
  btn_alle->setToolTip(t(u"Öffnet die Auswahl: alle oder markierte Artikel, vollständig oder im schnellen "
                            "Nur-Preis-Modus aktualisieren."_s));
  btn_alle->setContextMenuPolicy(Qt::CustomContextMenu);
  machen(btn_stopp, t(u"Abbrechen"_s));
  btn_stopp->setEnabled(false);
  machen(btn_bearbeiten, t(u"Bearbeiten"_s));
  machen(btn_quelle, t(u"Weitere Quelle"_s));
  machen(btn_profil_zuweisen, t(u"Markt / Profil"_s));
  machen(btn_loeschen, t(u"Löschen"_s));
  machen(btn_vorlagen, t(u"Preisstelle"_s));
  machen(btn_quittieren, t(u"Änderungen gesehen"_s));
  machen(btn_import, t(u"Importieren"_s));
  machen(btn_export, t(u"Exportieren"_s));
  btn_export->setToolTip(t(u"Als Excel-Datei mit fertigem Layout, als CSV oder maschinenlesbar"_s));

  // Never placed: they exist for the enabling logic and the menus of other parts.
  for (QPushButton** ziel : {&btn_hilfe, &btn_thema, &btn_suche, &btn_shop, &btn_auswahl, &btn_artikel, &btn_abfrage,
                             &btn_shops})
    machen(*ziel);
  // Placed in the details pane's sources tab.
  machen(btn_suchen, t(u"Bei Händler suchen"_s));
}

void Hauptfenster::_kopf_bauen(QVBoxLayout* zentral) {
  werkzeugleiste = new QFrame;
  werkzeugleiste->setProperty("rolle", u"leiste"_s);
  auto* rahmen = new QVBoxLayout(werkzeugleiste);
  rahmen->setContentsMargins(12, 7, 12, 0);
  rahmen->setSpacing(0);

  auto* markenzeile = new Flussbereich(nullptr, 0, 8);
  logo = new QLabel;
  logo->setFixedSize(30, 30);
  markenzeile->addWidget(logo);

  auto* namensblock = new QWidget;
  namensblock->setObjectName(u"namensblock"_s);
  auto* namen = new QVBoxLayout(namensblock);
  namen->setContentsMargins(0, 0, 0, 0);
  namen->setSpacing(0);
  auto* wortmarke = new QLabel(QString::fromUtf8(programm::PROGRAMM).toUpper());
  wortmarke->setProperty("rolle", u"wortmarke"_s);
  auto* unterzeile = new QLabel(t(QString::fromUtf8(programm::SLOGAN)));
  unterzeile->setProperty("rolle", u"unterzeile"_s);
  namen->addWidget(wortmarke);
  namen->addWidget(unterzeile);
  namensblock->setFixedWidth(namensblock->sizeHint().width() + 18);  // set again once the theme applies
  markenzeile->addWidget(namensblock);
  markenzeile->addStretch();

  zeitplananzeige = new QLabel;
  zeitplananzeige->setTextFormat(Qt::PlainText);  // carries times from the settings
  zeitplananzeige->setProperty("rolle", u"kopfstatus"_s);
  zeitplananzeige->setMaximumWidth(190);
  zeitplananzeige->setToolTip(t(u"Status der automatischen Abfrage"_s));
  markenzeile->addWidget(zeitplananzeige);
  markenzeile->addSpacing(10);
  auto* trenner = new QFrame;
  trenner->setFixedSize(1, 22);
  trenner->setProperty("rolle", u"kopftrenner"_s);
  markenzeile->addWidget(trenner);
  markenzeile->addSpacing(6);
  btn_mitteilungen = knopf(t(u"Mitteilungen"_s));
  btn_mitteilungen->setToolTip(t(u"Mitteilungen abrufen und anzeigen"_s));
  markenzeile->addWidget(btn_mitteilungen);
  schalter_thema = new Themenschalter(farben);
  schalter_thema->setChecked(dunkel);
  schalter_thema->setToolTip(t(u"Zwischen hellem und dunklem Erscheinungsbild wechseln"_s));
  markenzeile->addWidget(schalter_thema);
  btn_einstellungen = knopf(t(u"Einstellungen"_s));
  markenzeile->addWidget(btn_einstellungen);
  rahmen->addWidget(markenzeile);

  _band_bauen(rahmen);
  zentral->addWidget(werkzeugleiste);
}

void Hauptfenster::_mitteilungsleiste_bauen(QVBoxLayout* zentral) {
  Mitteilungsleiste::Anbindung anbindung;
  anbindung.datenbank_offen = [this] { return _datenbank_offen(); };
  anbindung.abfangen = [this](const std::function<void()>& tun) { return _abfangen(tun); };
  anbindung.zeichen_setzen = [this] { _zeichen_setzen(); };
  anbindung.adresse_oeffnen = [this](const QString& adresse) { _adresse_oeffnen(adresse); };
  mitteilungsleiste = new Mitteilungsleiste(db, btn_mitteilungen, this, std::move(anbindung));
  zentral->addWidget(mitteilungsleiste);
}

void Hauptfenster::_filterleiste_bauen(QVBoxLayout* zentral) {
  btn_details = knopf(QString());
  btn_details->setCheckable(true);
  btn_details->setChecked(_details_gewuenscht);
  btn_details->setToolTip(t(u"Die rechte Artikeldetailspalte ein- oder ausblenden"_s));
  zentral->addWidget(artikelliste->filterleiste_bauen(btn_details));
}

void Hauptfenster::_schrittleiste_bauen(QVBoxLayout* zentral) {
  Schrittleiste::Anbindung anbindung;
  anbindung.datenbank_offen = [this] { return _datenbank_offen(); };
  anbindung.abfangen = [this](const std::function<void()>& tun) { return _abfangen(tun); };
  anbindung.listenquellen = [this](const Verbindung::Stand& stand) { return artikelliste->gelesene_quellen(stand); };
  anbindung.artikel_oeffnen = [this](qint64 artikel_id) { zu_artikel_springen(artikel_id); };
  anbindung.alle_abfragen = [this] { abfragen(true); };
  anbindung.melden = [this](const QString& text) { meldung->setText(text); };
  schrittleiste = new Schrittleiste(db, farben, artikelliste->filter_zustand, std::move(anbindung));
  zentral->addWidget(schrittleiste);
}

QWidget* Hauptfenster::_startseite_bauen() {
  auto* seite = new QWidget;
  auto* aussen = new QHBoxLayout(seite);
  aussen->setContentsMargins(30, 26, 30, 26);
  aussen->addStretch();
  auto* saeule = new QWidget;
  saeule->setMaximumWidth(660);
  aussen->addWidget(saeule, 1);
  aussen->addStretch();

  auto* spalte = new QVBoxLayout(saeule);
  spalte->setContentsMargins(0, 0, 0, 0);
  spalte->setSpacing(0);
  spalte->addStretch();
  spalte->addWidget(layouthilfe::beschriftet(t(u"Welchen Artikel kaufen Sie ein?"_s), u"gross"_s));
  spalte->addSpacing(6);
  spalte->addWidget(layouthilfe::beschriftet(t(u"Bezeichnung eintippen. Lumeranthe sucht bei allen Händlern gleichzeitig und "
                                     "legt die Treffer mit Preis nebeneinander."_s)));
  spalte->addSpacing(18);

  auto* suchzeile = new QHBoxLayout;
  suchzeile->setSpacing(8);
  start_begriff = new QLineEdit;
  start_begriff->setPlaceholderText(t(u"z. B. Vollmilch 3,5 % 1 l  oder  Beyond Burger"_s));
  start_begriff->setMinimumHeight(40);
  start_begriff->setProperty("rolle", u"gross"_s);
  suchzeile->addWidget(start_begriff, 1);
  auto* suchknopf = knopf(t(u"Suchen"_s));
  suchknopf->setObjectName(u"start_suchen"_s);
  suchknopf->setProperty("rolle", u"haupt"_s);
  suchknopf->setMinimumHeight(40);
  suchknopf->setMinimumWidth(130);
  suchzeile->addWidget(suchknopf);
  spalte->addLayout(suchzeile);
  spalte->addSpacing(28);

  auto* schritte_kasten = new QFrame;
  schritte_kasten->setProperty("rolle", u"statusfeld"_s);
  auto* kasten = new QVBoxLayout(schritte_kasten);
  kasten->setContentsMargins(16, 13, 16, 13);
  kasten->setSpacing(9);
  kasten->addWidget(layouthilfe::beschriftet(t(u"So läuft das – drei Schritte, dann arbeitet es allein"_s), u"feldname"_s));
  const std::pair<QString, QString> schrittliste[] = {
      {t(u"Suchen"_s), t(u"Ein Begriff, alle Händler auf einmal."_s)},
      {t(u"Treffer übernehmen"_s), t(u"Adresse und Preisstelle kommen mit – nichts einzurichten."_s)},
      {t(u"Abfragen"_s), t(u"Ab jetzt holt Lumeranthe die Preise, auf Knopfdruck oder nach Zeitplan."_s)},
  };
  int nummer = 0;
  for (const auto& [name, erklaerung] : schrittliste) {
    auto* reihe = new QHBoxLayout;
    reihe->setSpacing(10);
    auto* ziffer = new QLabel(QString::number(++nummer));
    ziffer->setProperty("rolle", u"ziffer"_s);
    ziffer->setFixedWidth(22);
    ziffer->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    reihe->addWidget(ziffer, 0, Qt::AlignTop);
    auto* text = new QLabel(u"<b>"_s + name.toHtmlEscaped() + u"</b>"_s + u8(" \u00a0·\u00a0 ") + erklaerung.toHtmlEscaped());
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    reihe->addWidget(text, 1);
    kasten->addLayout(reihe);
  }
  spalte->addWidget(schritte_kasten);
  spalte->addSpacing(12);
  spalte->addWidget(layouthilfe::beschriftet(t(u"Großhandel zeigt Preise oft erst nach einer einmaligen Anmeldung – das Programm "
                                     "sagt Ihnen genau dann, wann."_s)));
  spalte->addSpacing(20);
  spalte->addWidget(layouthilfe::beschriftet(t(u"Lieber anders anfangen?"_s)));
  spalte->addSpacing(6);
  auto* andere = new QHBoxLayout;
  andere->setSpacing(8);
  auto* von_hand = knopf(t(u"Von Hand anlegen"_s));
  von_hand->setObjectName(u"start_von_hand"_s);
  auto* aus_excel = knopf(t(u"Aus Excel übernehmen"_s));
  aus_excel->setObjectName(u"start_aus_excel"_s);
  theme::beschriftung_sichern(von_hand, aus_excel);
  // A command whose window is not in this version keeps its button switched off and says why.
  for (const auto& [start_knopf, befehl] : {std::pair{suchknopf, u"btn_marktvergleich"_s}, std::pair{aus_excel, u"btn_import"_s}}) {
    const QString grund = mainwindow::unverfuegbar(befehl);
    start_knopf->setEnabled(grund.isEmpty());
    if (!grund.isEmpty()) start_knopf->setToolTip(grund);
  }
  andere->addWidget(von_hand);
  andere->addWidget(aus_excel);
  andere->addStretch();
  spalte->addLayout(andere);
  spalte->addStretch();

  connect(suchknopf, &QPushButton::clicked, this, _sicher([this] { _start_suche(); }));
  connect(start_begriff, &QLineEdit::returnPressed, this, _sicher([this] { _start_suche(); }));
  connect(von_hand, &QPushButton::clicked, this, _sicher([this] { artikel_anlegen(); }));
  connect(aus_excel, &QPushButton::clicked, this, _sicher([this] { artikel_importieren(); }));

  // The stack asks for the largest minimum of all its pages, the hidden ones included: the
  // start page scrolls in a short window instead of holding the list area (and with it the
  // window) taller than the screen.
  auto* rolle = new QScrollArea;
  rolle->setWidgetResizable(true);
  rolle->setFrameShape(QFrame::NoFrame);
  rolle->setWidget(seite);
  return rolle;
}

void Hauptfenster::_detailbereich_machen() {
  Detailspalte::Anbindung anbindung;
  anbindung.datenbank_offen = [this] { return _datenbank_offen(); };
  anbindung.abfangen = [this](const std::function<void()>& tun) { return _abfangen(tun); };
  anbindung.markierte_ids = [this] { return artikelliste->_markierte_ids(); };
  anbindung.gewaehlte_gruppe = [this] { return artikelliste->_gewaehlte_gruppe(); };
  anbindung.markierung_zaehlen = [this] { return artikelliste->_markierung_zaehlen(); };
  anbindung.ansicht = [this] { return artikelliste->_ansicht(); };
  anbindung.band_zustand = [this] {
    if (!baender.empty()) band_zustand();
  };
  anbindung.suchknopf_setzen = [this](std::size_t markiert) { _suchknopf_setzen(markiert); };
  anbindung.heim_waehrung = [this] { return _heim_waehrung(); };
  anbindung.dialog_ausfuehren = [this](QDialog& dialog) { return _dialog_ausfuehren(dialog); };
  anbindung.ohne_preisstelle = [this](const std::vector<Quelle>* alle_quellen) {
    return static_cast<qint64>(schrittleiste->_schrittlage(alle_quellen).ohne_feld);
  };
  detailbereich = new Detailspalte(db, farben, tabelle, this, std::move(anbindung));
}

void Hauptfenster::_laufzusammenfassung_bauen(QVBoxLayout* zentral) {
  Laufzusammenfassung::Anbindung anbindung;
  anbindung.datenbank_offen = [this] { return _datenbank_offen(); };
  anbindung.abfangen = [this](const std::function<void()>& tun) { return _abfangen(tun); };
  anbindung.gruppen_setzen = [this](const Laufzusammenfassung::Gruppen& gruppen) {
    artikelliste->_letzte_lauf_kategorien = gruppen;
  };
  anbindung.lauf_filter_setzen = [this](const QString& schluessel) { artikelliste->_lauf_filter_setzen(schluessel); };
  laufzusammenfassung = new Laufzusammenfassung(db, std::move(anbindung));
  zentral->addWidget(laufzusammenfassung);
}

void Hauptfenster::_fusszeile_bauen(QVBoxLayout* zentral) {
  auto* zeile = new QHBoxLayout;
  meldung = new Statuszeile(t(u"Bereit."_s));
  meldung->setProperty("rolle", u"hinweis"_s);
  zeile->addWidget(meldung, 1);
  balken = new QProgressBar;
  balken->hide();
  balken->setMinimumWidth(140);
  balken->setMaximumWidth(220);
  balken->setTextVisible(false);
  balken->setAccessibleName(t(u"Fortschritt der Preisabfrage"_s));
  zeile->addWidget(balken);
  zeile->addSpacing(8);
  artikelliste->zoom_bauen(zeile);
  zeile->addSpacing(12);
  zeile->addWidget(detailbereich->plausiknopf_bauen());
  zentral->addLayout(zeile);
}

// ---- connections and shortcuts -----------------------------------------------------------

void Hauptfenster::_verbinden() {
  auto klick = [this](QPushButton* knopf_, std::function<void()> tun) {
    connect(knopf_, &QPushButton::clicked, this, _sicher(std::move(tun)));
  };
  klick(btn_neu, [this] { artikel_anlegen(); });
  klick(btn_bearbeiten, [this] { artikel_bearbeiten(); });
  connect(tabelle, &QTableWidget::doubleClicked, this, _sicher([this] { artikel_bearbeiten(); }));
  klick(btn_quelle, [this] { quelle_hinzufuegen(); });
  klick(btn_loeschen, [this] { artikel_loeschen(); });
  klick(btn_zurueck, [this] { schritt_zurueck(); });
  klick(btn_marktvergleich, [this] { marktvergleich(); });
  btn_hilfe->setToolTip(t(u"Benutzerhandbuch und erste Schritte (F1)"_s));
  klick(btn_hilfe, [this] { hilfe_menue(); });
  klick(btn_vorlagen, [this] { shopvorlage_bearbeiten(); });
  klick(btn_alle, [this] { preisabfrage_menue(QPoint(0, btn_alle->height())); });
  connect(btn_alle, &QPushButton::customContextMenuRequested, this,
          _sicher([this](const QPoint& punkt) { preisabfrage_menue(punkt); }));
  klick(btn_stopp, [this] { abfrage_abbrechen(); });
  klick(btn_import, [this] { import_menue(); });
  klick(btn_export, [this] { export_menue(); });
  klick(btn_quittieren, [this] { aenderungen_quittieren(); });
  klick(btn_einstellungen, [this] { einstellungen(); });
  klick(btn_mitteilungen, [this] { mitteilungen_anzeigen(); });
  klick(btn_suchen, [this] { artikel_suchen(); });
  connect(schalter_thema, &QAbstractButton::toggled, this, _sicher([this](bool an) { _thema_geschaltet(an); }));
  connect(btn_details, &QPushButton::toggled, this, _sicher([this](bool an) { _details_umschalten(an); }));

  connect(tabelle, &QTableWidget::itemSelectionChanged, this, _sicher([this] { detail_anzeigen(); }));
  connect(tabelle, &QTableWidget::customContextMenuRequested, this,
          _sicher([this](const QPoint& punkt) { artikelmenue_zeigen(punkt); }));
  artikelliste->verbinden();
  connect(hauptteiler, &QSplitter::splitterMoved, this, [this] { _teilertakt->start(); });
  connect(_teilertakt, &QTimer::timeout, this, _sicher([this] {
    if (_datenbank_offen()) _teiler_stand_sichern();
  }));
}

void Hauptfenster::_tastenkuerzel() {
  auto* finden = new QShortcut(QKeySequence::Find, this);
  connect(finden, &QShortcut::activated, this, _sicher([this] { _suche_ansteuern(); }));
  auto* export_ = new QShortcut(QKeySequence(u"Ctrl+E"_s), this);
  connect(export_, &QShortcut::activated, this, _sicher([this] { _export_schnell(); }));
  auto* hilfe = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(hilfe, &QShortcut::activated, this, _sicher([this] { handbuch_zeigen(); }));
  QLineEdit* suche = artikelliste->suche;
  auto* leeren = new QShortcut(QKeySequence(Qt::Key_Escape), suche, nullptr, nullptr, Qt::WidgetShortcut);
  connect(leeren, &QShortcut::activated, suche, &QLineEdit::clear);
  // These two belong to the article list and act only while it is shown.
  auto* kopieren = new QShortcut(QKeySequence::Copy, tabelle, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(kopieren, &QShortcut::activated, this, _sicher([this] { auswahl_kopieren(); }));
  auto* normal = new QShortcut(QKeySequence(u"Ctrl+0"_s), tabelle, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(normal, &QShortcut::activated, this, [this] { artikelliste->listenzoom->setValue(100); });
}

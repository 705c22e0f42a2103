/*
 * Turns a shop's result address into a search pattern and back, and runs the dialog that records
 * how one shop is searched and how its hits are laid out. Loading a page ends in _geladen, which
 * frees the marking buttons; markieren_starten then lets a timer poll the page until a click
 * arrives. The click passes through _auswahl_erhalten to _karte_setzen, which fills the card and
 * field selectors that speichern writes to the shop's row. Script answers come back
 * asynchronously, so the round counter _runde ties each one to the load or marking it belongs to.
 * Handlers change the state first and call _melden last, because _melden also refreshes the
 * progress line.
 */
#include "suchvorlage.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "browser.h"
#include "db.h"
#include "fenster.h"
#include "layouthilfe.h"
#include "sprache.h"
#include "texte.h"
#include "webjs.h"
#include "webjs_picker.h"
#include "webjs_treffer.h"

using namespace Qt::StringLiterals;
using sprache::t;

// ---- address helpers ----------------------------------------------------------------------

namespace suchvorlage {

// Works on the UTF-8 bytes, not on the characters, so one umlaut becomes two escapes: "käse 5%"
// gives "k%C3%A4se+5%25". The hex digits are upper case, which matters to muster_aus_adresse,
// because it compares case-sensitively.
QString formular_kodieren(const QString& wort) {
  QString aus;
  for (const char zeichen : wort.toUtf8()) {
    // Plain char may be signed; without the cast a byte such as 0xC3 would be negative, and the
    // hex formatting below would not yield two digits.
    const auto b = static_cast<unsigned char>(zeichen);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' || b == '.' ||
        b == '-' || b == '~')
      aus += QChar(b);
    else if (b == ' ')
      aus += u'+';
    else
      aus += u"%%1"_s.arg(b, 2, 16, QChar(u'0')).toUpper();
  }
  return aus;
}

QString adresse_fuer(const QString& muster, const QString& begriff) {
  QString aus = muster;
  return aus.replace(PLATZHALTER, formular_kodieren(begriff));
}

// Reverses adresse_fuer by trying the spellings a shop may use for the word. For "rote äpfel" the
// address "…?q=rote%20%C3%A4pfel" misses the form-encoded spelling "rote+%C3%A4pfel" and matches
// the second one. The word is tested for blankness but not trimmed here, so callers pass it
// trimmed.
std::optional<QString> muster_aus_adresse(const QString& adresse, const QString& wort) {
  if (texte::trimmen(wort).isEmpty() || adresse.isEmpty()) return std::nullopt;
  // QString::replace changes the string it is called on, so each of the three blank variants needs
  // a copy of its own.
  QString mit_plus = wort, mit_prozent = wort, mit_strich = wort;
  const QStringList formen{formular_kodieren(wort),
                           QString::fromLatin1(QUrl::toPercentEncoding(wort, "/")),
                           wort,
                           mit_plus.replace(u' ', u'+'),
                           mit_prozent.replace(u" "_s, u"%20"_s),
                           mit_strich.replace(u' ', u'-')};
  // The order decides: the first spelling found is the only one replaced, and the encoded ones
  // come before the looser ones.
  for (const QString& form : formen) {
    if (!adresse.contains(form, Qt::CaseSensitive)) continue;
    QString muster = adresse;
    return muster.replace(form, PLATZHALTER, Qt::CaseSensitive);
  }
  return std::nullopt;
}

bool hat_http_schema(const QString& adresse) {
  return adresse.startsWith(u"http://"_s, Qt::CaseInsensitive) || adresse.startsWith(u"https://"_s, Qt::CaseInsensitive);
}

}  // namespace suchvorlage

// ---- the dialog ---------------------------------------------------------------------------

namespace {

// PROBEWORT is the word the user searches for in the shop, BEISPIELWORT the one beispiel_laden
// puts into the finished pattern. As they differ, the example load shows that the pattern also
// works for a word other than the one it was derived from.
const QString PROBEWORT = u"ananas"_s;
const QString BEISPIELWORT = u"wasser"_s;

// Plain text is forced because QLabel otherwise guesses the format and would render markup
// contained in a domain, an address or a text from the shop's page. The label has no parent yet;
// the layout it is added to provides one.
QLabel* klartext(const QString& text = {}) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// These keys serve as keys of felder and markierknoepfe and as column names of the stored row, so
// renaming one changes what is read and saved. Their order is also the order of the marking
// buttons.
const QStringList& SuchvorlageDialog::FELDER() {
  static const QStringList felder{u"titel_selektor"_s, u"preis_selektor"_s, u"link_selektor"_s,
                                  u"marke_selektor"_s, u"nummer_selektor"_s};
  return felder;
}

// The map holds the untranslated names and t() runs at each call, so the static map does not pin a
// language. An unknown key gives an empty name.
QString SuchvorlageDialog::feldname(const QString& feld) {
  static const std::map<QString, QString> namen{{u"titel_selektor"_s, u"Titel"_s},
                                                {u"preis_selektor"_s, u"Preis"_s},
                                                {u"link_selektor"_s, u"Link"_s},
                                                {u"marke_selektor"_s, u"Marke"_s},
                                                {u"nummer_selektor"_s, u"Artikelnummer"_s}};
  const auto name = namen.find(feld);
  return name == namen.end() ? QString() : t(name->second);
}

// Builds the widgets, connects them, then reads the stored row and finally sets the starting
// state. The connections exist before the row is read, so setting the combo box can already run
// _art_gewechselt, which needs all the widgets it touches.
SuchvorlageDialog::SuchvorlageDialog(Datenbank* datenbank, const QString& domain_, QWidget* parent,
                                     const QString& profil, bool dunkel)
    : QDialog(parent), db(datenbank), domain(domain_), farben(theme::palette(dunkel)) {
  // Creates all keys with empty values, so that _karte_setzen can use the presence of a key as its
  // test for a valid field.
  for (const QString& feld : FELDER()) felder[feld].clear();
  const QString titel = t(u"Suche einrichten – {domain}"_s).replace(u"{domain}"_s, domain);
  setWindowTitle(titel);
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  resize(1240, 880);
  layouthilfe::auf_schirm_einpassen(this);  // taller than a laptop screen
  setMinimumHeight(640);

  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(12, 10, 12, 10);
  aussen->setSpacing(8);
  ueberschrift = klartext(titel);
  ueberschrift->setProperty("rolle", u"ueberschrift"_s);
  aussen->addWidget(ueberschrift);

  // ---- step 1: how the shop is searched ----
  auto* schritt1 = new QGroupBox(t(u"Schritt 1  –  wie wird bei diesem Shop gesucht?"_s));
  auto* s1 = new QVBoxLayout(schritt1);
  auto* artzeile = new QHBoxLayout;
  artzeile->addWidget(klartext(t(u"Suchart"_s)));
  art_wahl = new QComboBox;
  art_wahl->setObjectName(u"art_wahl"_s);
  // The item data, not the translated text, is what art() returns, what the handlers compare and
  // what speichern stores.
  art_wahl->addItem(t(u"über die Adresse der Suchergebnisse"_s), u"url"_s);
  art_wahl->addItem(t(u"über das Suchfeld des Shops"_s), u"feld"_s);
  art_wahl->setMinimumWidth(300);
  theme::klappliste_einrichten(art_wahl);
  artzeile->addWidget(art_wahl);
  artzeile->addStretch(1);
  s1->addLayout(artzeile);
  art_hinweis = klartext();
  art_hinweis->setProperty("rolle", u"hinweis"_s);
  s1->addWidget(art_hinweis);
  auto* wortzeile = new QHBoxLayout;
  QLabel* wort_titel = klartext(t(u"Im Shop suchen nach"_s));
  wort_titel->setWordWrap(false);
  wortzeile->addWidget(wort_titel);
  wort = new QLineEdit(PROBEWORT);
  wort->setObjectName(u"wort"_s);
  wort->setMaximumWidth(150);
  wort->setMinimumWidth(100);  // the steps stand side by side: the row must not squeeze the word away
  wort->setToolTip(t(u"Irgendein Begriff, nach dem es Treffer gibt. Er wird gleich durch den Platzhalter ersetzt."_s));
  wortzeile->addWidget(wort);
  btn_shop = new QPushButton(t(u"Händler öffnen und dort suchen"_s));
  btn_shop->setToolTip(t(u"Öffnet den Shop unten im Fenster. Dort ganz normal nach dem Begriff suchen."_s));
  wortzeile->addWidget(btn_shop);
  btn_adresse = new QPushButton(t(u"Adresse übernehmen"_s));
  btn_adresse->setProperty("rolle", u"haupt"_s);
  btn_adresse->setToolTip(t(u"Nimmt die Adresse der angezeigten Ergebnisseite und setzt den Platzhalter automatisch ein."_s));
  wortzeile->addWidget(btn_adresse);
  wortzeile->addStretch(1);
  s1->addLayout(wortzeile);
  s1->addWidget(klartext(t(u"Oder die Adresse von Hand eintragen und den Suchbegriff durch {suche} ersetzen:"_s)));
  auto* adresszeile = new QHBoxLayout;
  adresse = new QLineEdit;
  adresse->setObjectName(u"adresse"_s);
  adresszeile->addWidget(adresse, 1);
  btn_laden = new QPushButton;
  btn_laden->setProperty("rolle", u"haupt"_s);
  adresszeile->addWidget(btn_laden);
  s1->addLayout(adresszeile);
  s1->addStretch(1);
  // The two steps stand side by side: one above the other they leave a laptop screen's page
  // view a strip of 190 px.
  auto* schritte = new QHBoxLayout;
  schritte->setSpacing(10);
  schritte->addWidget(schritt1, 1);
  aussen->addLayout(schritte);

  // ---- step 2: marking one hit ----
  auto* schritt2 = new QGroupBox(t(u"Schritt 2  –  einen Treffer markieren"_s));
  auto* s2 = new QVBoxLayout(schritt2);
  s2->addWidget(klartext(t(u"Auf den Titel eines Suchergebnisses klicken. Daraus wird abgeleitet, wie eine Trefferkarte "
                           u"aufgebaut ist – die Markierung gilt dann für alle Treffer."_s)));
  btn_suchfeld = new QPushButton(t(u"Suchfeld markieren"_s));
  btn_suchfeld->setToolTip(t(u"Nur bei der Suchart „über das Suchfeld“: einmal auf das Suchfeld des Shops klicken"_s));
  QList<QWidget*> reihe{btn_suchfeld};
  const std::map<QString, QString> beschriftungen{{u"titel_selektor"_s, u"Titel markieren"_s},
                                                  {u"preis_selektor"_s, u"Preis markieren"_s},
                                                  {u"link_selektor"_s, u"Link markieren (optional)"_s},
                                                  {u"marke_selektor"_s, u"Marke markieren (optional)"_s},
                                                  {u"nummer_selektor"_s, u"Artikelnummer markieren (optional)"_s}};
  for (const QString& feld : FELDER()) {
    // at() throws for a key without a label, so a key added to FELDER() needs an entry in
    // beschriftungen as well.
    auto* knopf = new QPushButton(t(beschriftungen.at(feld)));
    knopf->setObjectName(u"markieren_"_s + feld);
    markierknoepfe[feld] = knopf;
    reihe << knopf;
  }
  s2->addWidget(theme::knopfzeile(reihe));
  status_rahmen = new QFrame;
  // _melden addresses the frame by this name in its style sheet; the two must stay equal.
  status_rahmen->setObjectName(u"suchvorlage_status"_s);
  status_rahmen->setProperty("rolle", u"statusfeld"_s);
  auto* statuslayout = new QVBoxLayout(status_rahmen);
  statuslayout->setContentsMargins(12, 8, 12, 8);
  status = klartext();  // carries texts and addresses read from the shop's page
  status->setObjectName(u"status"_s);
  statuslayout->addWidget(status);
  stand = klartext();
  stand->setProperty("rolle", u"hinweis"_s);
  statuslayout->addWidget(stand);
  s2->addWidget(status_rahmen);
  s2->addStretch(1);
  schritte->addWidget(schritt2, 1);

  // ---- the shop's page ----
  ansicht = new QWebEngineView;
  ansicht->setObjectName(u"ansicht"_s);
  // The result may be null; the view then keeps its own page, and everything that runs scripts
  // tests _seite first.
  _seite = browser::bedienseite(ansicht, profil);
  if (_seite) ansicht->setPage(_seite);
  aussen->addWidget(ansicht, 1);

  auto* unten = new QHBoxLayout;
  unten->addStretch(1);
  btn_abbrechen = new QPushButton(t(u"Abbrechen"_s));
  btn_speichern = new QPushButton(t(u"Speichern"_s));
  btn_speichern->setProperty("rolle", u"haupt"_s);
  unten->addWidget(btn_abbrechen);
  unten->addWidget(btn_speichern);
  aussen->addLayout(unten);
  // Push buttons in a QDialog are auto-default, so Enter in the address field would press one of
  // them besides loading the example. This has to come after the last button was added, since
  // findChildren sees only those already in the dialog.
  for (QPushButton* knopf : findChildren<QPushButton*>()) {
    knopf->setAutoDefault(false);
    knopf->setDefault(false);
  }

  _takt = new QTimer(this);
  _takt->setInterval(takt_ms);

  const auto sicher = [this](auto tun) { return fenster::grenze(this, db, std::move(tun)); };
  connect(art_wahl, &QComboBox::currentIndexChanged, this, sicher([this](int) { _art_gewechselt(); }));
  connect(btn_shop, &QPushButton::clicked, this, sicher([this] { shop_oeffnen(); }));
  connect(btn_adresse, &QPushButton::clicked, this, sicher([this] { adresse_uebernehmen(); }));
  connect(btn_laden, &QPushButton::clicked, this, sicher([this] { beispiel_laden(); }));
  connect(adresse, &QLineEdit::returnPressed, this, sicher([this] { beispiel_laden(); }));
  connect(btn_suchfeld, &QPushButton::clicked, this, sicher([this] { markieren_starten(SUCHFELD); }));
  // Each handler keeps its own copy of the key, so one connection per button is enough to tell the
  // fields apart.
  for (const auto& [feld, knopf] : markierknoepfe)
    connect(knopf, &QPushButton::clicked, this, sicher([this, feld = feld] { markieren_starten(feld); }));
  connect(btn_abbrechen, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_speichern, &QPushButton::clicked, this, sicher([this] { speichern(); }));
  connect(ansicht, &QWebEngineView::loadFinished, this, sicher([this](bool ok) { _geladen(ok); }));
  connect(_takt, &QTimer::timeout, this, sicher([this] { _auswahl_pruefen(); }));

  // Start from the stored row, so a shop can be set up again or saved without a page.
  if (db) {
    if (const std::optional<Suchvorlage> zeile = db->suchvorlage_holen(domain)) {
      const auto text = [&](const QString& spalte) { return Datenbank::_wert(*zeile, spalte).text(); };
      adresse->setText(text(u"such_url"_s));
      karte = text(u"treffer_selektor"_s);
      suchfeld_selektor = text(u"suchfeld_selektor"_s);
      // findData gives -1 for an unknown or empty search kind, which falls back to the first
      // entry, the search by address.
      const int index = art_wahl->findData(text(u"such_art"_s));
      art_wahl->setCurrentIndex(index < 0 ? 0 : index);
      for (const QString& feld : FELDER()) felder[feld] = text(feld);
    }
  }
  _markierknoepfe_freigeben(false);
  // Called explicitly because setCurrentIndex emits nothing when the index stays the same, as with
  // a new shop or a stored "url"; the hint and button texts would then remain empty.
  _art_gewechselt();
  _melden(t(u"Zuerst eine Beispielsuche laden."_s));
}

// The page runs pending script callbacks while the children go: a new round finds nothing current.
SuchvorlageDialog::~SuchvorlageDialog() { ++_runde; }

QString SuchvorlageDialog::art() const { return art_wahl->currentData().toString(); }

// The search field button is not in markierknoepfe and has to be switched separately.
void SuchvorlageDialog::_markierknoepfe_freigeben(bool an) {
  btn_suchfeld->setEnabled(an);
  for (const auto& [feld, knopf] : markierknoepfe) knopf->setEnabled(an);
}

// Changes only texts and visibility. The address and the selectors already marked stay, so
// switching to the other kind and back loses nothing.
void SuchvorlageDialog::_art_gewechselt() {
  const bool feld = art() == u"feld"_s;
  btn_suchfeld->setVisible(feld);
  if (feld) {
    art_hinweis->setText(t(u"Für Shops ohne brauchbare Suchadresse: Startseite des Shops eintragen, laden, dann "
                           u"„Suchfeld markieren“ und einmal auf das Suchfeld klicken. Das Programm tippt später selbst "
                           u"hinein."_s));
    adresse->setPlaceholderText(u"https://www.beispiel-laden.de/"_s);
    btn_laden->setText(t(u"Startseite laden"_s));
  } else {
    art_hinweis->setText(t(u"Im Shop einmal nach irgendetwas suchen, dann die Adresse der Ergebnisseite hier einfügen "
                           u"und den Suchbegriff durch {suche} ersetzen. Das ist der zuverlässigere Weg."_s));
    adresse->setPlaceholderText(u"https://www.beispiel-laden.de/suche?q={suche}"_s);
    btn_laden->setText(t(u"Beispielsuche laden"_s));
  }
  _stand_zeigen();
}

// Derives the line entirely from karte, felder and suchfeld_selektor. With a card, title and price
// marked it reads "erkannt" and "2 von 5", while the tooltip names the card's selector.
void SuchvorlageDialog::_stand_zeigen() {
  int markiert = 0;
  for (const auto& [feld, selektor] : felder)
    if (!selektor.isEmpty()) ++markiert;
  // The selectors are the program's business: the line says what is done, the tooltip shows them.
  QStringList teile, wege;
  if (art() == u"feld"_s) {
    teile << t(u"Suchfeld: "_s) + (suchfeld_selektor.isEmpty() ? t(u"(noch keins)"_s) : t(u"markiert"_s));
    if (!suchfeld_selektor.isEmpty()) wege << t(u"Suchfeld: "_s) + suchfeld_selektor;
  }
  teile << t(u"Trefferkarte: "_s) + (karte.isEmpty() ? t(u"(noch keine)"_s) : t(u"erkannt"_s));
  if (!karte.isEmpty()) wege << t(u"Trefferkarte: "_s) + karte;
  // The 5 is part of the translated text and has to match the number of keys in FELDER().
  teile << t(u"markiert: {anzahl} von 5"_s).replace(u"{anzahl}"_s, QString::number(markiert));
  stand->setText(teile.join(u"   ·   "_s));
  stand->setToolTip(wege.isEmpty() ? QString() : layouthilfe::tipp(wege.join(u'\n')));
}

void SuchvorlageDialog::_melden(const QString& text, Art art_) {
  QString farbe;
  switch (art_) {
    case Art::neutral: farbe = farben.akzent; break;
    case Art::gut: farbe = farben.gut; break;
    case Art::warnung: farbe = farben.warnung; break;
    case Art::fehler: farbe = farben.fehler; break;
  }
  // The selector names the frame because QLabel is itself a QFrame: a bare "QFrame" rule would
  // draw the border around both labels inside as well.
  status_rahmen->setStyleSheet(u"QFrame#suchvorlage_status { border-left: 4px solid %1; }"_s.arg(farbe));
  status->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(farbe));
  status->setText(text);
  meldeart = art_;
  _stand_zeigen();
}

void SuchvorlageDialog::shop_oeffnen() {
  QString basis;
  const QString text = texte::trimmen(adresse->text());
  if (!text.isEmpty()) {
    // Only the part before the placeholder is parsed. Without a placeholder that is the whole
    // text; if the text starts with it, nothing is left, the host is empty and the domain takes
    // over.
    QString vorne = text.left(text.indexOf(suchvorlage::PLATZHALTER) < 0 ? text.size() : text.indexOf(suchvorlage::PLATZHALTER));
    // The scheme has to be added before parsing, otherwise QUrl would not take "laden.de/suche" as
    // a host with a path.
    if (!vorne.contains(u"://"_s)) vorne.prepend(u"https://"_s);
    const QUrl url(vorne);
    if (url.isValid() && !url.host().isEmpty()) {
      // Only the web's own schemes; anything else opens the shop over https.
      const QString schema = url.scheme() == u"http"_s ? u"http"_s : u"https"_s;
      basis = schema + u"://"_s + url.host() + (url.port() > 0 ? u":"_s + QString::number(url.port()) : QString());
    }
  }
  if (basis.isEmpty()) basis = u"https://www."_s + domain;
  const QString probe = texte::trimmen(wort->text()).isEmpty() ? PROBEWORT : texte::trimmen(wort->text());
  // The user's word is inserted last, so braces typed into it are not taken for another slot of
  // the message.
  _melden(t(u"{basis} wird geöffnet. Dort nach „{wort}“ suchen und danach auf „Adresse übernehmen“ drücken."_s)
              .replace(u"{basis}"_s, basis)
              .replace(u"{wort}"_s, probe));
  // Set before the load starts, because _geladen reads it to choose its message.
  _startseite = basis;
  ansicht->load(QUrl(basis));
}

void SuchvorlageDialog::adresse_uebernehmen() {
  // The fully encoded form spells umlauts as percent escapes, the way the encoded forms in
  // muster_aus_adresse do.
  const QString offen = ansicht->url().toString(QUrl::FullyEncoded);
  if (offen.isEmpty() || offen == u"about:blank"_s) {
    _melden(t(u"Es ist noch keine Seite geladen."_s), Art::warnung);
    return;
  }
  const QString probe = texte::trimmen(wort->text());
  // No fallback to PROBEWORT here, unlike in shop_oeffnen: the pattern can only be found with the
  // word that was really searched for.
  if (probe.isEmpty()) {
    _melden(t(u"Bitte oben den Begriff eintragen, nach dem gesucht wurde."_s), Art::warnung);
    return;
  }
  const std::optional<QString> muster = suchvorlage::muster_aus_adresse(offen, probe);
  if (!muster) {
    _melden(t(u"„{wort}“ kommt in der Adresse nicht vor:"_s).replace(u"{wort}"_s, probe) + u'\n' + offen + u"\n\n"_s +
                t(u"Entweder wurde nach etwas anderem gesucht, oder der Shop verrät den Suchbegriff nicht in der "
                  u"Adresse. Dann oben die Suchart „über das Suchfeld des Shops“ wählen."_s),
            Art::warnung);
    return;
  }
  adresse->setText(*muster);
  _startseite.clear();
  _melden(t(u"Adresse übernommen. Jetzt unten den Titel eines Suchergebnisses markieren."_s), Art::gut);
  // The page shown is already the result page, so marking can begin without another load.
  for (const auto& [feld, knopf] : markierknoepfe) knopf->setEnabled(true);
}

void SuchvorlageDialog::beispiel_laden() {
  QString text = texte::trimmen(adresse->text());
  if (text.isEmpty()) {
    _melden(t(u"Bitte zuerst eine Adresse eintragen."_s), Art::warnung);
    return;
  }
  if (art() == u"feld"_s) {
    if (!suchvorlage::hat_http_schema(text)) {
      text.prepend(u"https://"_s);
      // Written back so that the address saved later carries the scheme too.
      adresse->setText(text);
    }
    _melden(t(u"Startseite wird geladen …"_s));
    ansicht->load(QUrl(text));
    return;
  }
  if (!suchvorlage::hat_http_schema(text)) text.prepend(u"https://"_s);
  if (!text.contains(suchvorlage::PLATZHALTER)) {
    // An address pasted with the probe word in it is turned into the pattern, as "Adresse
    // übernehmen" does with the page shown.
    const QString probe = texte::trimmen(wort->text());
    const std::optional<QString> muster =
        probe.isEmpty() ? std::nullopt : suchvorlage::muster_aus_adresse(text, probe);
    if (!muster) {
      _melden(t(u"In der Adresse fehlt der Platzhalter {suche}. Bitte den Suchbegriff in der Adresse durch {suche} "
                u"ersetzen."_s),
              Art::warnung);
      return;
    }
    text = *muster;
  }
  // The field receives the pattern and not the address being loaded, since speichern takes its
  // text from here.
  adresse->setText(text);
  _startseite.clear();
  _melden(t(u"Beispielsuche wird geladen …"_s));
  ansicht->load(QUrl(suchvorlage::adresse_fuer(text, BEISPIELWORT)));
}

void SuchvorlageDialog::_geladen(bool ok) {
  // A new page ends a marking in progress; its late answers belong to the old page.
  _takt->stop();
  _ziel.reset();
  ++_runde;
  // Every load discards the scripts of the previous page, so the picker has to be put in again. It
  // must run in the same script world as the later calls, because worlds do not see each other's
  // variables.
  if (_seite) _seite->runJavaScript(webjs::PICKER_JS(), static_cast<quint32>(webjs::welt()));
  // Done before the test of ok, so the buttons are usable after a load reported as failed as well.
  _markierknoepfe_freigeben(true);
  if (!ok) {
    _melden(t(u"Der Shop hat die Adresse abgewiesen. Häufigste Ursachen:"_s) + u'\n' +
                t(u"• falscher Adressaufbau – dann besser „{knopf}“ und die Adresse übernehmen lassen"_s)
                    .replace(u"{knopf}"_s, btn_shop->text()) +
                u'\n' +
                t(u"• der Shop verlangt eine Anmeldung – dann zuerst im Hauptfenster über „{knopf}“ anmelden"_s)
                    .replace(u"{knopf}"_s, t(u"Märkte / Profile"_s)) +
                u'\n' + t(u"• falsches Teilsystem – Produktseiten und Suche liegen manchmal auf verschiedenen Adressen"_s),
            Art::fehler);
    return;
  }
  if (!_startseite.isEmpty() && art() == u"url"_s) {
    const QUrl offen = ansicht->url();
    const QUrl start(_startseite);
    const bool noch_start = offen.host() == start.host() && (offen.path().isEmpty() || offen.path() == u"/"_s) &&
                            offen.query().isEmpty();
    const QString probe = texte::trimmen(wort->text()).isEmpty() ? PROBEWORT : texte::trimmen(wort->text());
    if (noch_start)
      _melden(t(u"Startseite geladen. Dort nach „{wort}“ suchen und danach auf „Adresse übernehmen“ drücken."_s)
                  .replace(u"{wort}"_s, probe),
              Art::gut);
    else
      _melden(t(u"Seite geladen. Ist das die Ergebnisseite der Suche nach „{wort}“, jetzt „Adresse übernehmen“ "
                u"drücken."_s)
                  .replace(u"{wort}"_s, probe),
              Art::gut);
    return;
  }
  _melden(t(u"Seite geladen. Jetzt „Titel markieren“ drücken und auf den Titel eines Suchergebnisses klicken."_s),
          Art::gut);
}

// Starting while another marking runs simply replaces its target; the raised round makes answers
// still on their way worthless.
void SuchvorlageDialog::markieren_starten(const QString& ziel) {
  if (!_seite) return;
  _ziel = ziel;
  ++_runde;
  // Both scripts go in one call, which guarantees that the picker is in place before SCHARF_JS
  // runs.
  _seite->runJavaScript(webjs::PICKER_JS() + u'\n' + webjs::SCHARF_JS(), static_cast<quint32>(webjs::welt()));
  // Passing the interval again picks up a takt_ms changed since the constructor ran.
  _takt->start(takt_ms);
  _melden(t(u"Auswahl aktiv – auf die passende Stelle in einem Suchergebnis klicken."_s));
}

// Asks once per tick and returns at once; the answer arrives later. Several questions may be
// pending: if those of round 7 sent at 150 ms and 300 ms both find the click, the first raises the
// round to 8 and the second is dropped.
void SuchvorlageDialog::_auswahl_pruefen() {
  if (!_seite || !_ziel) return;
  const int runde = _runde;
  const QPointer<SuchvorlageDialog> wache(this);
  _seite->runJavaScript(webjs::POLL_JS(), static_cast<quint32>(webjs::welt()), [wache, runde](const QVariant& wert) {
    // The guard pointer is tested first, because _runde may only be read while the dialog exists.
    if (!wache || runde != wache->_runde) return;
    fenster::abfangen(wache.data(), fenster::verbindung_von(wache->db),
                      [&] { wache->_auswahl_erhalten(wert.toString()); });
  });
}

void SuchvorlageDialog::_auswahl_erhalten(const QString& antwort) {
  if (!_ziel) return;
  const std::optional<Elementauswahl> auswahl = Elementauswahl::aus_json(antwort);
  if (!auswahl) return;  // nothing clicked yet: polling goes on
  _takt->stop();
  // Copied before the reset, which ends the marking and would destroy the value.
  const QString ziel = *_ziel;
  _ziel.reset();
  // Drops the polls still pending and is also the number the card answer below must match, so a
  // load or a new marking in between discards that answer.
  const int runde = ++_runde;
  // The search field stands outside the hits, so its selector is kept as it is and no card is
  // looked for.
  if (ziel == SUCHFELD) {
    suchfeld_selektor = auswahl->selektor;
    _melden(t(u"Suchfeld übernommen. Jetzt im Shop selbst einmal suchen, damit eine Trefferliste erscheint – danach den "
              u"Titel eines Treffers markieren."_s),
            Art::gut);
    return;
  }
  if (!_seite) return;
  const QPointer<SuchvorlageDialog> wache(this);
  const QString text = auswahl->text;
  _seite->runJavaScript(webjs::karte_erkennen_js(auswahl->selektor), static_cast<quint32>(webjs::welt()),
                        [wache, runde, ziel, text](const QVariant& wert) {
                          if (!wache || runde != wache->_runde) return;
                          fenster::abfangen(wache.data(), fenster::verbindung_von(wache->db),
                                            [&] { wache->_karte_setzen(wert.toString(), ziel, text); });
                        });
}

void SuchvorlageDialog::_karte_setzen(const QString& antwort, const QString& feld, const QString& text) {
  const std::optional<webjs::Kartenbefund> befund = webjs::Kartenbefund::aus_json(antwort);
  // Without a finding nothing stored is touched, but the marking has already ended: the user has
  // to press the button again.
  if (!befund) {
    _melden(t(u"An dieser Stelle ließ sich keine wiederkehrende Trefferkarte erkennen. Bitte direkt auf den Titel eines "
              u"Suchergebnisses klicken, nicht auf Kopfzeile oder Filter."_s),
            Art::warnung);
    return;
  }
  // The first card found stays (also the stored one): later fields are paths inside it.
  if (karte.isEmpty()) karte = befund->karte;
  // Unknown keys are ignored, which keeps felder at the keys of FELDER() and the count in
  // _stand_zeigen right.
  if (felder.count(feld)) felder[feld] = befund->feld;
  _melden(t(u"{name} übernommen: „{text}“ – {anzahl} Treffer auf der Seite erkannt."_s)
              .replace(u"{name}"_s, feldname(feld))
              .replace(u"{anzahl}"_s, QString::number(befund->anzahl))
              .replace(u"{text}"_s, text),
          Art::gut);
}

// The checks run in order and the first one that fails reports and leaves the dialog open. Which
// of them apply depends on the search kind: a placeholder is required only for "url", a search
// field only for "feld".
void SuchvorlageDialog::speichern() {
  const QString text = texte::trimmen(adresse->text());
  if (art() == u"url"_s && !text.contains(suchvorlage::PLATZHALTER)) {
    _melden(t(u"In der Adresse fehlt der Platzhalter {suche}."_s), Art::warnung);
    return;
  }
  if (art() == u"feld"_s && suchfeld_selektor.isEmpty()) {
    _melden(t(u"Bitte das Suchfeld des Shops markieren."_s), Art::warnung);
    return;
  }
  // Card and title are the minimum for both kinds; the other four fields may be saved empty.
  if (karte.isEmpty() || felder[u"titel_selektor"_s].isEmpty()) {
    _melden(t(u"Bitte mindestens den Titel eines Treffers markieren."_s), Art::warnung);
    return;
  }
  // These keys are the ones the constructor reads back. The search field's selector is stored for
  // the search by address too, so it survives a change of kind.
  Werte werte{{u"such_url"_s, text},
              {u"such_art"_s, art()},
              {u"suchfeld_selektor"_s, suchfeld_selektor},
              {u"treffer_selektor"_s, karte}};
  for (const QString& feld : FELDER()) werte[feld] = felder[feld];
  // The user's own row: the catalogue's seeding never puts its address back over this one.
  if (!db || !db->suchvorlage_speichern(domain, werte, true)) return;
  // Reached only after the row was stored; without a database or after a failed write the dialog
  // stays open with its entries.
  accept();
}

void SuchvorlageDialog::closeEvent(QCloseEvent* ereignis) {
  // The page is let go before the base class handles the closing, so no load or poll runs on into
  // it.
  _seite_loesen();
  QDialog::closeEvent(ereignis);
}

// Ends the marking first, then detaches the page. _seite is a QPointer and turns null if the page
// is deleted, in which case a further call skips the page part.
void SuchvorlageDialog::_seite_loesen() {
  ++_runde;
  _takt->stop();
  _ziel.reset();
  if (_seite) {
    _seite->triggerAction(QWebEnginePage::Stop);
    // Cut before the page is taken away, so that a late end of loading cannot reach _geladen and
    // set up the picker again.
    disconnect(ansicht, &QWebEngineView::loadFinished, this, nullptr);
    ansicht->setPage(nullptr);
  }
}

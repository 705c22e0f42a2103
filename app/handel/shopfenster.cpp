/*
 * Shows a shop's website in an embedded browser under a chosen profile, so the user can log in
 * once, check what the profile has stored and hand the shop's articles over to it. The functions
 * at the top build the retailer list, match hosts and turn a page probe plus stored cookie counts
 * into a verdict. In the window, choosing a retailer fills in and loads its address, while
 * changing the profile replaces the page, because a page belongs to one profile. The check saves
 * the browser data, runs a script in the page and ends in _pruefung_fertig, whether the script or
 * a timer answers first.
 */
#include "shopfenster.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "anmeldepflicht.h"
#include "db.h"
#include "fenster.h"
#include "haendler.h"
#include "jsontext.h"
#include "layouthilfe.h"
#include "matcher.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "symbole.h"
#include "texte.h"
#include "webjs.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace shopfenster {

namespace {

// Brings a host into the form host_passt compares: trimmed, lower case and without leading dots,
// as cookie domains are often written. " .Shop.de" becomes "shop.de".
QString ohne_punkte(const QString& host) {
  QString h = texte::klein(texte::trimmen(host));
  while (h.startsWith(u'.')) h.remove(0, 1);
  return h;
}

// The cursor for the life of a scope, whatever way the scope is left.
struct Wartezeiger {
  // Qt keeps override cursors on a stack, so each set needs exactly one restore. The constructor
  // and destructor pair keeps that stack balanced.
  Wartezeiger() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Wartezeiger() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Gathers the retailers from three places and keeps one entry per domain. A null database gives an
// empty list, the catalogue's entries included.
std::vector<Haendlereintrag> haendlerwahl(Datenbank* db) {
  std::vector<Haendlereintrag> eintraege;
  if (!db) return eintraege;
  std::set<QString> gesehen;
  auto dazu = [&](const QString& roh, const QString& name_roh) {
    const QString domain = db::domain_von(roh);
    const QString name = texte::trimmen(name_roh);
    // insert tells whether the domain is new, so the first place to name a domain also decides its
    // display name: a catalogue name wins over the user's own. Later duplicates and addresses
    // without a domain are dropped.
    if (domain.isEmpty() || !gesehen.insert(domain).second) return;
    eintraege.push_back({name.isEmpty() ? domain : name, domain});
  };
  // The catalogue first, then the user's own retailers, then every shop of a source.
  for (const Haendler& eintrag : haendler::als_dicts()) dazu(eintrag.domain, eintrag.name);
  for (const Zeile& zeile : db->haendler_liste())
    dazu(zeile.text(u"domain"_s), zeile.hat(u"anzeige_name"_s) ? zeile.text(u"anzeige_name"_s) : QString());
  for (const Quelle& quelle : db->alle_artikel()) dazu(quelle.text(u"url"_s), QString());
  // A stable sort, so entries whose folded names are equal keep the order in which they were
  // collected.
  std::stable_sort(eintraege.begin(), eintraege.end(), [](const Haendlereintrag& a, const Haendlereintrag& b) {
    return texte::falten(a.name) < texte::falten(b.name);
  });
  return eintraege;
}

// aus_profilname cuts this text apart again at the "·", so the separator has to change in both
// places together.
QString eintragstext(const Haendlereintrag& eintrag) { return eintrag.name + u"  ·  "_s + eintrag.domain; }

// Entry 0 is the prompt and carries an empty domain. The other functions rely on that: index 0 or
// empty data means that no retailer is chosen.
void haendlerwahl_fuellen(QComboBox* feld, const std::vector<Haendlereintrag>& eintraege) {
  feld->clear();
  feld->addItem(t(u"Händler auswählen …"_s), QString());
  for (const Haendlereintrag& eintrag : eintraege) feld->addItem(eintragstext(eintrag), eintrag.domain);
}

// Guesses the retailer from a profile name by looking for each entry's domain or name inside it. A
// profile "Markt Nord shop.de" selects the entry for shop.de. The first match in list order wins,
// and 0, the prompt, means no match or an empty profile name.
int aus_profilname(const QComboBox* feld, const QString& profilname) {
  const QString profil = texte::falten(profilname);
  if (profil.isEmpty()) return 0;
  // Starts at 1 to pass over the prompt, which stands for no retailer.
  for (int i = 1; i < feld->count(); ++i) {
    const QString domain = texte::falten(feld->itemData(i).toString());
    const QString name = texte::falten(texte::trimmen(feld->itemText(i).section(u'·', 0, 0)));
    if ((!domain.isEmpty() && profil.contains(domain)) || (!name.isEmpty() && profil.contains(name))) return i;
  }
  return 0;
}

// findData returns -1 for an unknown domain. Mapping that to 0 selects the prompt instead of
// leaving the box without a current entry.
int index_von(const QComboBox* feld, const QString& domain) {
  if (domain.isEmpty()) return 0;
  const int index = feld->findData(domain);
  return index < 0 ? 0 : index;
}

QString startadresse(Datenbank* db, const QString& domain) {
  if (domain.isEmpty()) return {};
  if (db)
    for (const Quelle& quelle : db->artikel_mit_domain(domain)) {
      const QString url = texte::trimmen(quelle.text(u"url"_s));
      if (!url.isEmpty()) return url;
    }
  return u"https://www."_s + domain + u"/"_s;
}

bool host_passt(const QString& host, const QString& shop) {
  const QString h = ohne_punkte(host);
  const QString s = ohne_punkte(shop);
  if (h.isEmpty() || s.isEmpty()) return false;
  return h == s || h.endsWith(u'.' + s) || s.endsWith(u'.' + h);
}

int eigene_cookies(const browser::Shopliste& shops, const QString& shop) {
  int summe = 0;
  for (const auto& [host, anzahl] : shops)
    if (host_passt(host, shop)) summe += std::max(0, anzahl);
  return summe;
}

// The cookie count stands in for a login here. It is evidence from stored data, not an answer from
// the shop, which is why auswerten looks at the visible page first.
bool bestaetigt(const browser::Shopliste& shops, const QString& shop) {
  return eigene_cookies(shops, shop) >= BESTAETIGT_AB;
}

// Judges by the stored profile alone, without opening a page. A blank shop name is answered before
// the profile is read.
bool angemeldet(const QString& shop, const QString& profil) {
  if (ohne_punkte(shop).isEmpty()) return false;
  return bestaetigt(browser::gespeicherte_shops(profil), shop);
}

// Turns the probe's answer into findings. The value comes out of a foreign web page, so its type,
// its length and its JSON form are checked first. Whatever fails a check gives default findings,
// the same result as the empty value passed on when the script does not answer.
Anmeldebefund befund_lesen(const QVariant& wert) {
  Anmeldebefund befund;
  if (wert.typeId() != QMetaType::QString) return befund;
  const QString roh = wert.toString();
  if (roh.size() > 100000) return befund;
  const auto json = jsontext::lesen(roh);
  if (!json || !json->is_object()) return befund;
  // Only a real JSON true counts. A missing key, a 1 or the text "true" reads as false.
  auto wahr = [&](const char* schluessel) {
    const auto it = json->find(schluessel);
    return it != json->end() && it->is_boolean() && it->get<bool>();
  };
  // A missing key or a value of another type gives an empty string, where get would otherwise
  // throw on the wrong type.
  auto text = [&](const char* schluessel) {
    const auto it = json->find(schluessel);
    return it != json->end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
  };
  befund.passwortfeld = wahr("passwortfeld");
  befund.loginhinweis = wahr("loginhinweis");
  befund.fehler = wahr("fehler");
  befund.titel = text("titel");
  befund.url = text("url");
  return befund;
}

QString probe_js() { return webjs::skript(u"anmeldung_pruefen"_s); }

// Reaches the verdict from its arguments alone, and the order of the tests matters: what is
// visible in the page comes first, then whether the profile holds anything, and the cookie count
// last. The two early returns leave stufe and details at their defaults.
Pruefergebnis auswerten(const Anmeldebefund& befund, const Profilstand& stand, const QString& shop,
                        const QString& profil) {
  Pruefergebnis ergebnis;
  // A visible login form or login notice outweighs the cookies, since a shop can set many of them
  // before anyone has logged in.
  if (befund.passwortfeld || befund.loginhinweis) {
    ergebnis.ausgang = Pruefergebnis::Ausgang::unvollstaendig;
    ergebnis.art = u"fehler"_s;
    ergebnis.text = t(u"Die Anmeldung bei {shop} ist noch nicht abgeschlossen."_s).replace(u"{shop}"_s, shop);
    if (befund.fehler) ergebnis.text += t(u" Die Seite meldet außerdem, dass die Anmeldung fehlgeschlagen ist."_s);
    ergebnis.text += u"\n\n"_s + t(u"Im Browser ist weiterhin ein Anmeldeformular oder der Hinweis „Bitte anmelden, um "
                                  u"Preise zu sehen“ sichtbar. Erst wenn dieser Hinweis verschwunden ist, kann "
                                  u"Lumeranthe die Anmeldung bestätigen."_s);
    return ergebnis;
  }
  if (!stand.eingerichtet) {
    ergebnis.ausgang = Pruefergebnis::Ausgang::nichts_gespeichert;
    ergebnis.art = u"warnung"_s;
    ergebnis.text = t(u"Für diesen Händler wurde noch kein Browserzustand gespeichert. Bitte anmelden, den Markt "
                      u"wählen und danach erneut prüfen."_s);
    return ergebnis;
  }
  const bool ok = bestaetigt(stand.shops, shop);
  ergebnis.ausgang = ok ? Pruefergebnis::Ausgang::bestaetigt : Pruefergebnis::Ausgang::unsicher;
  // stufe_setzen ticks the steps below the given number. So 4 shows all three as done, while 3
  // leaves the last one open for an uncertain login.
  ergebnis.stufe = ok ? 4 : 3;
  ergebnis.art = ok ? u"gut"_s : u"warnung"_s;
  ergebnis.text = ok ? t(u"✓ {shop} ist dem Profil „{name}“ zugeordnet. Der gespeicherte Zustand (Anmeldung/Markt) "
                         u"wird künftig für die zugewiesenen Artikel benutzt."_s)
                     : t(u"Unter „{name}“ gespeichert. Wenn Sie bei {shop} angemeldet sind und den Markt gewählt "
                         u"haben, greift das beim nächsten Preisabruf – die Anmeldung lässt sich nicht bei jedem Shop "
                         u"eindeutig an Cookies ablesen."_s);
  // The placeholders are filled after t has run, so t is given the same fixed text whatever the
  // shop and the profile are called.
  ergebnis.text.replace(u"{shop}"_s, shop).replace(u"{name}"_s, profil);

  QString details = t(u"Gespeichert unter „{name}“:"_s).replace(u"{name}"_s, profil) + u"\n\n"_s;
  // A heading over an empty list reads like a fault of the window.
  if (stand.shops.empty())
    details += u"   "_s + t(u"Gespeicherter Zustand vorhanden, aber keine Anmeldung bei einem Shop erkennbar."_s) + u'\n';
  // At most ten hosts are listed, although the verdict above has counted all of them.
  const int zeilen = std::min<int>(10, static_cast<int>(stand.shops.size()));
  for (int i = 0; i < zeilen; ++i) {
    const auto& [host, anzahl] = stand.shops[static_cast<size_t>(i)];
    details += u"   •  "_s + host + u"   ("_s + QString::number(anzahl) + t(u" Cookies)"_s);
    // Uses the same host rule as the cookie count, so the marked rows show which hosts counted
    // towards this shop.
    if (host_passt(host, shop)) details += t(u"  ← dieser Händler"_s);
    details += u'\n';
  }
  details += u'\n' + t(u"Dazu: {teile}"_s).replace(u"{teile}"_s, teile_text(stand.teile)) + u'\n' +
             t(u"Belegter Platz: {platz}"_s).replace(u"{platz}"_s, stand.groesse);
  ergebnis.details = details;
  return ergebnis;
}

// Each part goes through t on its own before joining. An empty list gives an empty text.
QString teile_text(const QStringList& teile) {
  QStringList uebersetzt;
  for (const QString& teil : teile) uebersetzt << t(teil);
  return uebersetzt.join(u", "_s);
}

// Only the one built-in note is translated. Any other note is returned exactly as it is stored.
QString notiz_text(const QString& notiz) {
  static const QString STANDARD_NOTIZ = u"Ursprüngliche Anmeldungen und Marktauswahl"_s;
  return notiz == STANDARD_NOTIZ ? t(notiz) : notiz;
}

// A dialog left without an answer and a name of nothing but blanks both give nullopt, so callers
// need a single test. A returned name is trimmed and not empty.
std::optional<QString> marktname_erfragen(QWidget* eltern) {
  const std::optional<QString> antwort = rueckfrage::text_eingeben(
      eltern, t(u"Neuen Markt anlegen"_s),
      t(u"Ein sprechender Name hilft später:"_s) + u'\n' + t(u"„Markt Nord“, „Markt Süd“, „ohne Anmeldung“ …"_s) +
          u"\n\n"_s + t(u"Name:"_s));
  if (!antwort) return std::nullopt;
  const QString name = texte::trimmen(*antwort);
  if (name.isEmpty()) return std::nullopt;
  return name;
}

}  // namespace shopfenster

// ---- the window ------------------------------------------------------------------------------

using namespace shopfenster;

namespace {

// Plain text format keeps a "<" in a host or profile name from being read as markup.
QLabel* beschriftung(const QString& text, const QString& rolle) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setProperty("rolle", rolle);
  return label;
}

}  // namespace

// The order of construction matters. All widgets are built first, then the page, then the
// connections, and only then is the starting state chosen, because the helpers called there use
// those widgets. Without a value for dunkel the colours follow the active theme.
ShopFenster::ShopFenster(QWidget* parent, const QString& start_url, Datenbank* datenbank, const QString& profilname,
                         std::optional<bool> dunkel)
    : QDialog(parent), db(datenbank), farben(theme::palette(dunkel.value_or(theme::dunkel_aktiv()))) {
  setWindowTitle(t(u"Händler öffnen und einrichten"_s));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  resize(1150, 860);

  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(14, 12, 14, 12);
  aussen->setSpacing(8);
  QLabel* titel = beschriftung(t(u"Händler öffnen und einrichten"_s), u"ueberschrift"_s);
  titel->setWordWrap(false);
  aussen->addWidget(titel);
  aussen->addWidget(beschriftung(
      t(u"Hier alles erledigen, was der Shop einmalig verlangt: anmelden, Cookie-Hinweis bestätigen, Postleitzahl "
        u"oder Markt auswählen. Das bleibt gespeichert – alle späteren Abfragen laufen in diesem Zustand."_s),
      u"hinweis"_s));
  schrittzeile = new QLabel;
  schrittzeile->setObjectName(u"schrittzeile"_s);
  schrittzeile->setTextFormat(Qt::RichText);  // fixed step names only
  schrittzeile->setWordWrap(true);
  aussen->addWidget(schrittzeile);

  // Step 1: which market.
  auto* gruppe1 = new QGroupBox(t(u"Schritt 1  –  Für welchen Markt gilt das?"_s));
  auto* raster1 = new QGridLayout(gruppe1);
  raster1->addWidget(beschriftung(t(u"Markt / Anmeldung"_s), u"feldname"_s), 0, 0);
  profilwahl = new QComboBox;
  profilwahl->setObjectName(u"profilwahl"_s);
  profilwahl->setMinimumWidth(240);
  // Without a database, or with no profiles in it, the box still offers browser::STANDARD, so
  // there is always one entry to select.
  const QStringList namen = db ? db->profilnamen() : QStringList{browser::STANDARD};
  profilwahl->addItems(namen.isEmpty() ? QStringList{browser::STANDARD} : namen);
  // An unknown profile name makes findText return -1, which max turns into the first entry.
  // profil_wechseln is not connected yet, so this does not load a page.
  profilwahl->setCurrentIndex(std::max(0, profilwahl->findText(profilname)));
  raster1->addWidget(profilwahl, 0, 1);
  btn_neu = new QPushButton(t(u"Neuen Markt anlegen …"_s));
  btn_neu->setObjectName(u"neu"_s);
  btn_neu->setToolTip(t(u"Legt einen weiteren, getrennten Anmelde- und Marktzustand an –"_s) + u'\n' +
                      t(u"zum Beispiel für eine zweite Filiale derselben Kette."_s));
  raster1->addWidget(btn_neu, 0, 2);
  raster1->setColumnStretch(3, 1);
  profilinfo = beschriftung(QString(), u"hinweis"_s);
  profilinfo->setObjectName(u"profilinfo"_s);
  profilinfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  raster1->addWidget(profilinfo, 1, 0, 1, 3);
  aussen->addWidget(gruppe1);

  // Step 2: open the shop and log in.
  auto* gruppe2 = new QGroupBox(t(u"Schritt 2  –  Shop öffnen und dort anmelden"_s));
  auto* raster2 = new QVBoxLayout(gruppe2);
  auto* zeile_haendler = new QHBoxLayout;
  zeile_haendler->addWidget(beschriftung(t(u"Händler"_s), u"feldname"_s));
  haendlerwahl = new QComboBox;
  haendlerwahl->setObjectName(u"haendlerwahl"_s);
  haendlerwahl->setMinimumWidth(240);
  // The namespace has to be spelled out, because inside the class the member haendlerwahl hides
  // the function of the same name.
  haendlerwahl_fuellen(haendlerwahl, shopfenster::haendlerwahl(db));
  zeile_haendler->addWidget(haendlerwahl, 1);
  raster2->addLayout(zeile_haendler);
  auto* zeile_adresse = new QHBoxLayout;
  btn_zurueck = new QPushButton;
  btn_zurueck->setObjectName(u"zurueck"_s);
  btn_zurueck->setIcon(symbole::symbol(u"zurueck"_s, farben.schrift_leise, 17));
  btn_zurueck->setFixedSize(40, 34);
  btn_zurueck->setToolTip(t(u"Zurück"_s));
  zeile_adresse->addWidget(btn_zurueck);
  adresse = new QLineEdit(start_url.isEmpty() ? u"https://"_s : start_url);
  adresse->setObjectName(u"adresse"_s);
  adresse->setPlaceholderText(t(u"Wird nach der Händlerauswahl automatisch eingesetzt"_s));
  zeile_adresse->addWidget(adresse, 1);
  btn_oeffnen = new QPushButton(t(u"Öffnen"_s));
  btn_oeffnen->setObjectName(u"oeffnen"_s);
  btn_oeffnen->setProperty("rolle", u"haupt"_s);
  zeile_adresse->addWidget(btn_oeffnen);
  raster2->addLayout(zeile_adresse);
  aussen->addWidget(gruppe2);

  ansicht = new QWebEngineView;
  ansicht->setObjectName(u"ansicht"_s);
  aussen->addWidget(ansicht, 1);

  statusrahmen = new QFrame;
  statusrahmen->setObjectName(u"shopfenster_status"_s);
  statusrahmen->setProperty("rolle", u"statusfeld"_s);
  auto* status_layout = new QVBoxLayout(statusrahmen);
  status = new QLabel;
  status->setObjectName(u"status"_s);
  status->setTextFormat(Qt::PlainText);
  status->setWordWrap(true);
  status_layout->addWidget(status);
  aussen->addWidget(statusrahmen);

  auto* unten = new QHBoxLayout;
  btn_pruefen = new QPushButton(t(u"Anmeldung prüfen und Artikel zuweisen"_s));
  btn_pruefen->setObjectName(u"pruefen"_s);
  btn_pruefen->setProperty("rolle", u"haupt"_s);
  btn_pruefen->setToolTip(t(u"Schreibt den jetzigen Zustand fest und zeigt, was gespeichert wurde."_s) + u'\n' +
                          t(u"Anschließend lässt sich dieser Markt gleich den Artikeln des Shops zuweisen."_s));
  unten->addWidget(btn_pruefen);
  unten->addStretch(1);
  btn_schliessen = new QPushButton(t(u"Schließen"_s));
  btn_schliessen->setObjectName(u"schliessen"_s);
  unten->addWidget(btn_schliessen);
  aussen->addLayout(unten);
  theme::beschriftung_sichern(btn_pruefen, btn_neu);
  theme::klappliste_einrichten(profilwahl, haendlerwahl);
  melden(t(u"Händler auswählen. Die passende Startseite wird automatisch geöffnet."_s));

  // Needs profilwahl and ansicht to exist. It runs before urlChanged is connected, so putting the
  // page into the view cannot overwrite the start address in the field.
  _seite_neu();

  connect(btn_oeffnen, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { adresse_oeffnen(); }));
  connect(adresse, &QLineEdit::returnPressed, this, fenster::grenze(this, db, [this] { adresse_oeffnen(); }));
  connect(haendlerwahl, &QComboBox::currentIndexChanged, this,
          fenster::grenze(this, db, [this](int index) { haendler_gewaehlt(index); }));
  connect(btn_neu, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { profil_anlegen(); }));
  connect(profilwahl, &QComboBox::currentIndexChanged, this, fenster::grenze(this, db, [this] { profil_wechseln(); }));
  connect(btn_zurueck, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { ansicht->back(); }));
  // Links and redirects followed inside the page also land in the address field, not just
  // addresses typed there.
  connect(ansicht, &QWebEngineView::urlChanged, this,
          fenster::grenze(this, db, [this](const QUrl& url) { adresse->setText(url.toString()); }));
  connect(btn_pruefen, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { anmeldung_pruefen(); }));
  connect(btn_schliessen, &QPushButton::clicked, this, &QDialog::accept);
  // 860 px do not fit a laptop screen; the view gives up the height.
  layouthilfe::auf_schirm_einpassen(this);

  if (!start_url.isEmpty()) {
    {
      // Without the blocker the new index would run haendler_gewaehlt, which puts the shop's start
      // address in the field and loads that instead of the requested start_url.
      const QSignalBlocker ruhe(haendlerwahl);
      haendlerwahl->setCurrentIndex(index_von(haendlerwahl, db::domain_von(start_url)));
    }
    stufe_setzen(2);
    profilinfo_zeigen();
    adresse_oeffnen();
  } else {
    stufe_setzen(1);
    profilinfo_zeigen();
    // Here the signal is wanted: selecting the guessed retailer runs haendler_gewaehlt and so
    // opens the shop at once.
    const int index = aus_profilname(haendlerwahl, gewaehltes_profil());
    if (index > 0) haendlerwahl->setCurrentIndex(index);
  }
}

// Covers a window destroyed without passing through done. After done the page pointer is null and
// the call has no effect.
ShopFenster::~ShopFenster() { _seite_loesen(); }

// accept, reject and the close button all end here, so the page goes when the dialog closes, even
// if the object lives on.
void ShopFenster::done(int ergebnis) {
  _seite_loesen();
  QDialog::done(ergebnis);
}

// May be called repeatedly, as seite is null after the first call.
void ShopFenster::_seite_loesen() {
  // The page goes before its profile and off the view first, so the cookies reach the disk.
  if (!seite) return;
  seite->triggerAction(QWebEnginePage::Stop);
  if (ansicht && ansicht->page() == seite) ansicht->setPage(nullptr);
  // Deleted at once rather than through deleteLater, so the page is really gone when this returns
  // and before _seite_neu asks for the next one.
  delete seite;
  seite = nullptr;
}

// Builds a fresh page for the selected profile, since a page cannot change its profile later. The
// connections below hang on the page object and vanish with it, so they are made anew each time.
// If no page comes back, the window stays open without one and the later uses of seite test for
// that.
void ShopFenster::_seite_neu() {
  _seite_loesen();
  seite = browser::bedienseite(this, gewaehltes_profil());
  if (!seite) return;
  // Lets scripts open windows even without a click by the user. Such requests then arrive in the
  // handler below.
  seite->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  ansicht->setPage(seite);
  // Login pop-ups open in the same page, so their cookies land in this profile.
  connect(seite, &QWebEnginePage::newWindowRequested, this,
          fenster::grenze(this, db, [this](QWebEngineNewWindowRequest& anfrage) {
            if (!seite) return;
            const QUrl ziel = anfrage.requestedUrl();
            const QString schema = ziel.scheme().toLower();
            // Other schemes are left unanswered, so nothing opens for them.
            if (schema != u"http"_s && schema != u"https"_s) return;
            anfrage.openIn(seite);
            melden(t(u"Die Anmeldeseite wurde im selben Fenster geöffnet."_s));
          }));
  connect(seite, &QWebEnginePage::loadStarted, this,
          fenster::grenze(this, db, [this] { melden(t(u"Seite wird geladen …"_s)); }));
  connect(seite, &QWebEnginePage::loadFinished, this, fenster::grenze(this, db, [this](bool ok) {
            if (!ok) {
              melden(t(u"Die Seite konnte nicht geladen werden. Händlerauswahl, Internetverbindung oder "
                       u"Browserkennung prüfen."_s),
                     u"fehler"_s);
              return;
            }
            // The name comes from the address really loaded, not from the retailer box, so after a
            // redirect the message names the site on screen.
            QString shop = seite ? db::domain_von(seite->url().toString()) : QString();
            if (shop.isEmpty()) shop = t(u"Die Seite"_s);
            melden(t(u"{shop} ist im Profil „{name}“ geöffnet. Jetzt anmelden und den Markt wählen; danach unten die "
                     u"Anmeldung prüfen."_s)
                       .replace(u"{shop}"_s, shop)
                       .replace(u"{name}"_s, gewaehltes_profil()));
          }));
}

// An empty selection falls back to browser::STANDARD, so page, info line and check all use the
// same profile.
QString ShopFenster::gewaehltes_profil() const {
  const QString name = profilwahl ? profilwahl->currentText() : QString();
  return name.isEmpty() ? browser::STANDARD : name;
}

// The chosen retailer comes before the loaded page, because a login may run on a different host
// and the check should still count for the shop. Next comes the page's address, and the typed one
// only while nothing is loaded.
QString ShopFenster::shop_domain() const {
  const QString gewaehlt = haendlerwahl->currentData().toString();
  if (!gewaehlt.isEmpty()) return gewaehlt;
  const QUrl geladen = seite ? seite->url() : QUrl();
  return db::domain_von(geladen.isEmpty() ? adresse->text() : geladen.toString());
}

// Loads the address in the field. If it is blank or just the prefill, the chosen retailer's start
// address is put there first, and without a retailer the user is only asked to pick one.
void ShopFenster::adresse_oeffnen() {
  QString ziel = texte::trimmen(adresse->text());
  if (ziel.isEmpty() || ziel == u"https://"_s) {
    const QString domain = haendlerwahl->currentData().toString();
    if (domain.isEmpty()) {
      melden(t(u"Bitte zuerst einen Händler auswählen."_s), u"warnung"_s);
      return;
    }
    ziel = startadresse(db, domain);
    adresse->setText(ziel);
  }
  if (!ziel.startsWith(u"http://"_s, Qt::CaseInsensitive) && !ziel.startsWith(u"https://"_s, Qt::CaseInsensitive))
    ziel = u"https://"_s + ziel;
  const QUrl url(ziel, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) {
    melden(t(u"Die Seite konnte nicht geladen werden. Händlerauswahl, Internetverbindung oder Browserkennung "
             u"prüfen."_s),
           u"fehler"_s);
    return;
  }
  if (seite) seite->load(url);
  // Step 3 appears after a fixed delay, whether or not the page has finished loading. The test
  // keeps the timer from undoing step 4 if a check has confirmed the login meanwhile.
  QTimer::singleShot(STUFE_MS, this, fenster::grenze(this, db, [this] {
                       if (stufe < 3) stufe_setzen(3);
                     }));
}

// Runs on changes made by code as well as by the user, unless signals are blocked. Going back to
// the prompt leaves the address and the page as they are.
void ShopFenster::haendler_gewaehlt(int index) {
  const QString domain = haendlerwahl->itemData(index).toString();
  if (domain.isEmpty()) return;
  adresse->setText(startadresse(db, domain));
  adresse_oeffnen();
}

// Creates the profile in the database, tells the browser side about it and then selects it.
// Without a database there is nowhere to store it, so nothing happens.
void ShopFenster::profil_anlegen() {
  if (!db) return;
  const std::optional<QString> gewaehlt = shopfenster::marktname_erfragen(this);
  if (!gewaehlt) return;
  const QString name = *gewaehlt;
  const auto [ok, nachricht] = db->profil_anlegen(name);
  if (!ok) {
    rueckfrage::warnung(this, t(u"Nicht angelegt"_s), nachricht);
    return;
  }
  // Has to come before the new entry is selected: the selection opens a page for the new name, and
  // by then the browser side must know its folder.
  browser::ordnerzuordnung_setzen(db->profilordner_zuordnung());
  matcher::woerterbuch_setzen(db->woerterbuch(u"abkuerzung"_s), db->woerterbuch(u"synonym"_s));
  profilwahl->addItem(name);
  // The new entry is the last one. Selecting it runs profil_wechseln immediately, so the page
  // already belongs to the new profile when the message box appears.
  profilwahl->setCurrentIndex(profilwahl->count() - 1);
  rueckfrage::information(
      this, t(u"Profil angelegt"_s),
      t(u"„{name}“ ist angelegt und noch leer."_s).replace(u"{name}"_s, name) + u"\n\n"_s +
          t(u"Jetzt unten den Shop aufrufen, dort anmelden und den Markt wählen. Danach „{knopf}“ drücken – dann "
            u"steht hier, was gespeichert wurde."_s)
              .replace(u"{knopf}"_s, btn_pruefen->text()));
}

// Replaces the page first, so whatever loads next uses the new profile's cookies. An address left
// in the field is opened again under that profile. Otherwise the retailer guessed from the profile
// name is selected, and that change opens it.
void ShopFenster::profil_wechseln() {
  _seite_neu();
  profilinfo_zeigen();
  const QString text = texte::trimmen(adresse->text());
  if (!text.isEmpty() && text != u"https://"_s) {
    adresse_oeffnen();
    return;
  }
  const int index = aus_profilname(haendlerwahl, gewaehltes_profil());
  if (index > 0) haendlerwahl->setCurrentIndex(index);
}

void ShopFenster::profilinfo_zeigen() {
  const Profilstand stand = browser::profil_stand(gewaehltes_profil());
  if (!stand.eingerichtet) {
    profilinfo->setText(t(u"Für diesen Markt ist noch nichts gespeichert. Unten den Shop aufrufen, anmelden und den "
                          u"Markt wählen – danach „{knopf}“ drücken."_s)
                            .replace(u"{knopf}"_s, btn_pruefen->text()));
    return;
  }
  QStringList teile;
  if (stand.shops.empty()) {
    teile << t(u"Gespeicherter Zustand vorhanden, aber keine Anmeldung bei einem Shop erkennbar."_s);
  } else {
    QStringList hosts;
    for (size_t i = 0; i < stand.shops.size() && i < 6; ++i)
      hosts << stand.shops[i].first + u" ("_s + QString::number(stand.shops[i].second) + u')';
    QString liste = hosts.join(u", "_s);
    // Six hosts are named and the rest only counted: with eight stored hosts the line ends in "…
    // +2".
    if (stand.shops.size() > 6) liste += u" … +"_s + QString::number(stand.shops.size() - 6);
    teile << t(u"Anmeldungen bei: {liste}"_s).replace(u"{liste}"_s, liste);
  }
  if (!stand.zuletzt.isEmpty()) teile << t(u"zuletzt geändert: {zeit}"_s).replace(u"{zeit}"_s, stand.zuletzt);
  teile << t(u"belegt {platz}"_s).replace(u"{platz}"_s, stand.groesse);
  if (db) {
    // Stays 0 when no row bears the profile's name or the row has no number, and the usage note is
    // then left out.
    int nutzer = 0;
    for (const Zeile& profil : db->profile())
      if (profil.text(u"name"_s) == gewaehltes_profil()) nutzer = static_cast<int>(profil.ganz(u"artikel"_s).value_or(0));
    if (nutzer > 0)
      teile << (nutzer == 1 ? t(u"1 Artikel nutzt ihn"_s)
                            : t(u"{zahl} Artikel nutzen ihn"_s).replace(u"{zahl}"_s, QString::number(nutzer)));
  }
  profilinfo->setText(teile.join(u"   ·   "_s));
}

// The kind picks the colour of both frame and text. Anything other than "gut", "warnung" or
// "fehler" gets the accent colour.
void ShopFenster::melden(const QString& text, const QString& art) {
  const QString farbe = art == u"gut"_s       ? farben.gut
                        : art == u"warnung"_s ? farben.warnung
                        : art == u"fehler"_s  ? farben.fehler
                                              : farben.akzent;
  // The selector names the frame's object, so the border does not spread to the label inside it.
  statusrahmen->setStyleSheet(u"QFrame#shopfenster_status { border-left: 4px solid %1; }"_s.arg(farbe));
  status->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(farbe));
  status->setText(text);
  meldeart = art;
}

// Steps below the number are ticked, the step equal to it is bold and later ones are muted. With 2
// the first is ticked and the third muted, while 4 ticks all three.
void ShopFenster::stufe_setzen(int neu) {
  stufe = neu;
  const QStringList schritte{t(u"Markt wählen"_s), t(u"Händler öffnen und anmelden"_s), t(u"Anmeldung zuweisen"_s)};
  QStringList teile;
  for (int i = 0; i < 3; ++i) {
    const QString name = schritte[i].toHtmlEscaped();
    const int nummer = i + 1;
    if (nummer < stufe)
      teile << u"<span style=\"color:%1\">✓ %2</span>"_s.arg(farben.gut, name);
    else if (nummer == stufe)
      teile << u"<b>%1. %2</b>"_s.arg(nummer).arg(name);
    else
      teile << u"<span style=\"color:%1\">%2. %3</span>"_s.arg(farben.schrift_leise).arg(nummer).arg(name);
  }
  schrittzeile->setText(teile.join(u"  ›  "_s));
}

// Starts the check and returns before the verdict is known. Profile and shop are read once here
// and carried along, so a selection changed while the script runs cannot mix two profiles in one
// result.
void ShopFenster::anmeldung_pruefen() {
  const QString profil = gewaehltes_profil();
  const QString shop = shop_domain();
  if (shop.isEmpty()) {
    melden(t(u"Zuerst oben einen Händler auswählen und öffnen."_s), u"warnung"_s);
    return;
  }
  // Stays disabled until _pruefung_fertig, so a second click cannot start another check while one
  // is running.
  btn_pruefen->setEnabled(false);
  Profilstand stand;
  {
    const Wartezeiger warten;
    // Saving has to come before reading the profile, or cookies set moments ago could be missing
    // from the count.
    browser::daten_sichern(SICHERN_MS);
    stand = browser::profil_stand(profil);
  }
  const int nummer = ++_pruefung;
  // The script's answer and the timer share this flag, so whichever comes first delivers the
  // verdict and the other is ignored. The number additionally discards answers that belong to an
  // earlier check.
  auto beantwortet = std::make_shared<bool>(false);
  // The script's callback is not tied to the window's lifetime and may arrive after it is gone, so
  // it must go through a guarded pointer.
  const QPointer<ShopFenster> wache(this);
  auto weiter = [wache, nummer, beantwortet, stand, shop, profil](const QVariant& wert) {
    if (!wache || *beantwortet || nummer != wache->_pruefung) return;
    *beantwortet = true;
    fenster::abfangen(wache.data(), fenster::verbindung_von(wache->db),
                      [&] { wache->_pruefung_fertig(befund_lesen(wert), stand, shop, profil); });
  };
  // Without a page there is nothing to probe, so the verdict rests on the stored profile alone.
  if (!seite) {
    weiter(QVariant());
    return;
  }
  seite->runJavaScript(probe_js(), static_cast<quint32>(webjs::welt()), weiter);
  // A page that does not answer in time is treated like one without findings, so the check still
  // ends and the button comes back.
  QTimer::singleShot(PROBE_WACHE_MS, this, [weiter] { weiter(QVariant()); });
}

// Second half of the check: shows the verdict, notes that the shop needs a login and, where
// cookies of the shop exist, offers to move its articles to this profile.
void ShopFenster::_pruefung_fertig(const Anmeldebefund& befund, const Profilstand& stand, const QString& shop,
                                   const QString& profil) {
  btn_pruefen->setEnabled(true);
  profilinfo_zeigen();
  const Pruefergebnis ergebnis = auswerten(befund, stand, shop, profil);
  // The verdict reaches the caller also when a box below is left by an exception.
  struct Melder {
    ShopFenster& fenster;
    const Pruefergebnis& ergebnis;
    // As a destructor this runs last, after every box is closed and any articles are reassigned,
    // on each of the return paths below. nach_pruefung must not throw, since an exception leaving
    // a destructor ends the program.
    ~Melder() {
      if (fenster.nach_pruefung) fenster.nach_pruefung(ergebnis);
    }
  } const melder{*this, ergebnis};

  stufe_setzen(ergebnis.stufe);
  melden(ergebnis.text, ergebnis.art);
  // A login form at the shop, or a login confirmed there: the retailers page then suggests
  // logging in again once the login is gone.
  if (db && (ergebnis.ausgang == Pruefergebnis::Ausgang::unvollstaendig ||
             ergebnis.ausgang == Pruefergebnis::Ausgang::bestaetigt))
    anmeldepflicht::setzen(*db, shop);
  if (ergebnis.ausgang == Pruefergebnis::Ausgang::unvollstaendig) {
    rueckfrage::warnung(this, t(u"Anmeldung noch nicht abgeschlossen"_s), ergebnis.text);
    return;
  }
  if (ergebnis.ausgang == Pruefergebnis::Ausgang::nichts_gespeichert) {
    rueckfrage::information(this, t(u"Noch nichts gespeichert"_s), ergebnis.text);
    return;
  }
  // Only the confirmed and the uncertain outcome get this far. Both may lead to the offer below,
  // the uncertain one with a warning.
  const bool ok = ergebnis.ausgang == Pruefergebnis::Ausgang::bestaetigt;
  const rueckfrage::Art art = ok ? rueckfrage::Art::information : rueckfrage::Art::warnung;
  // Collects only the shop's articles that use another profile, so those already on this one are
  // neither counted nor written again.
  std::vector<qint64> umziehen;
  // Without a single cookie of the shop there is no login to hand the articles over to.
  if (db && eigene_cookies(stand.shops, shop) > 0)
    for (const Quelle& quelle : db->artikel_mit_domain(shop))
      if (Datenbank::profil_von(quelle) != profil) umziehen.push_back(quelle.ganz(u"id"_s).value_or(0));
  // Also the way out without a database or without cookies of the shop: the result is shown, but
  // no question is asked.
  if (umziehen.empty()) {
    rueckfrage::meldung(this, art, t(u"Anmeldung geprüft"_s), ergebnis.text + u"\n\n"_s + ergebnis.details);
    return;
  }
  const QString zahl = QString::number(umziehen.size());
  const QString frage = t(u"Es gibt {zahl} Artikel bei {shop}, die noch über einen anderen Markt abgefragt werden. "
                          u"Sollen sie künftig „{name}“ benutzen?"_s)
                            .replace(u"{zahl}"_s, zahl)
                            .replace(u"{shop}"_s, shop)
                            .replace(u"{name}"_s, profil);
  const int wahl = rueckfrage::wahl(this, art, t(u"Anmeldung geprüft"_s),
                                    ergebnis.text + u"\n\n"_s + ergebnis.details + u"\n\n"_s + frage,
                                    {t(u"Ja, diese Artikel zuweisen"_s), t(u"Nein, so lassen"_s)}, 0, 1);
  // Choice 0 is the "Ja" button. Any other answer leaves the articles on their present profiles.
  if (wahl != 0) return;
  // db needs no test here, because the list is filled only when a database is present. The
  // messages below use the number returned by the update, not the size of the list.
  const qint64 anzahl = db->artikel_profil_setzen(umziehen, profil);
  // Keeps the verdict in the status line and its warning colour when the login was uncertain, so a
  // successful reassignment does not look like a confirmed login.
  melden(ergebnis.text + u'\n' +
             t(u"Zusätzlich wurden {zahl} Artikel diesem Profil zugewiesen."_s).replace(u"{zahl}"_s,
                                                                                       QString::number(anzahl)),
         ok ? u"gut"_s : u"warnung"_s);
  rueckfrage::information(this, t(u"Zugewiesen"_s),
                          t(u"{zahl} Artikel werden künftig über „{name}“ abgefragt."_s)
                              .replace(u"{zahl}"_s, QString::number(anzahl))
                              .replace(u"{name}"_s, profil));
}

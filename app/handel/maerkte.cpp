/*
 * Shows the browser profiles as a table and lets the user open a shop in one, or create, rename,
 * annotate and delete them. Article counts and shops come from the store, login state and disk use
 * from the browser side, and both are read afresh on each load. Each action follows one path:
 * change the store, update the browser side where names or folders changed, reload the table,
 * restore the selection, then write the status line. That order matters, because reloading and
 * selecting both rewrite the status. A selection change drives the buttons, the content panel and
 * the preselected retailer.
 */
#include "maerkte.h"

#include <QComboBox>
#include <QGroupBox>
#include <QSizePolicy>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>
#include <set>

#include "db.h"
#include "fenster.h"
#include "fuehrung.h"
#include "layouthilfe.h"
#include "rueckfrage.h"
#include "shopfenster.h"
#include "sprache.h"
#include "texte.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace maerkte {

// The labels are translated on the first call and then kept. Their order must match the SPALTE_
// constants that tabelle_laden uses to place its cells.
const QStringList& SPALTEN() {
  static const QStringList spalten{t(u"Markt / Anmeldung"_s), t(u"Artikel"_s),     t(u"Händler darin"_s),
                                   t(u"Anmeldung hinterlegt"_s), t(u"Belegter Platz"_s), t(u"Notiz"_s)};
  return spalten;
}

// Keeps the cell short: six shops show the first four followed by "(+2)", four show no suffix, and
// none shows a dash. The full list goes into the cell's tooltip.
QString shops_text(const QStringList& shops) {
  if (shops.isEmpty()) return u"—"_s;
  QString text = shops.mid(0, 4).join(u", "_s);
  if (shops.size() > 4) text += u" … (+"_s + QString::number(shops.size() - 4) + u')';
  return text;
}

// The help text for an empty profile quotes this caption, so both take it from here and cannot
// drift apart.
QString OEFFNEN_KNOPF() { return t(u"Händler öffnen und anmelden …"_s); }

// Builds rich text, so each piece of data is escaped after its placeholders are filled and before
// it is joined with markup. Escaping earlier would leave the inserted values unescaped; escaping
// the finished text would show the tags.
QString inhalt_html(const Profilstand& stand, int artikel, const QStringList& shops) {
  QStringList zeilen;
  // Three cases: recognised logins, browser data without a recognisable login, and nothing stored
  // yet.
  if (!stand.shops.empty()) {
    zeilen << u"<b>"_s + t(u"Angemeldet bei:"_s).toHtmlEscaped() + u"</b>"_s;
    // At most eight shops are listed. With ten, eight lines appear and the next one reports 2
    // more.
    for (size_t i = 0; i < stand.shops.size() && i < 8; ++i)
      zeilen << u"&nbsp;&nbsp;&nbsp;• "_s + stand.shops[i].first.toHtmlEscaped() + u" &nbsp;<i>("_s +
                    QString::number(stand.shops[i].second) + t(u" Cookies)"_s).toHtmlEscaped() + u"</i>"_s;
    if (stand.shops.size() > 8)
      zeilen << u"&nbsp;&nbsp;&nbsp;"_s +
                    t(u"… und {zahl} weitere"_s).replace(u"{zahl}"_s, QString::number(stand.shops.size() - 8))
                        .toHtmlEscaped();
  } else if (stand.eingerichtet) {
    zeilen << t(u"Es liegen Browserdaten vor, aber keine Anmeldung bei einem Shop ist darin erkennbar."_s).toHtmlEscaped();
  } else {
    zeilen << t(u"Noch nichts gespeichert. Über „{knopf}“ den Shop besuchen, dort anmelden und den Markt wählen."_s)
                  .replace(u"{knopf}"_s, OEFFNEN_KNOPF())
                  .toHtmlEscaped();
  }
  QStringList schluss;
  if (!stand.teile.isEmpty())
    schluss << t(u"Gespeichert: {teile}"_s).replace(u"{teile}"_s, shopfenster::teile_text(stand.teile)).toHtmlEscaped();
  if (!stand.zuletzt.isEmpty())
    schluss << t(u"zuletzt geändert {zeit}"_s).replace(u"{zeit}"_s, stand.zuletzt).toHtmlEscaped();
  // Added without a condition, so the closing line is never empty even when parts, time and
  // articles are all missing.
  schluss << t(u"belegt {platz}"_s).replace(u"{platz}"_s, stand.groesse).toHtmlEscaped();
  if (artikel > 0) {
    QString liste = shops.mid(0, 4).join(u", "_s);
    if (shops.size() > 4) liste += u" …"_s;
    // The singular text has no number placeholder, so that replacement does nothing there. Shop
    // names go in last, so their text is not searched for placeholders.
    schluss << (artikel == 1 ? t(u"1 Artikel bei {shops}"_s) : t(u"{zahl} Artikel bei {shops}"_s))
                   .replace(u"{zahl}"_s, QString::number(artikel))
                   .replace(u"{shops}"_s, liste)
                   .toHtmlEscaped();
  }
  // The empty entry produces two line breaks in a row, which sets the closing line apart from the
  // list.
  zeilen << QString() << schluss.join(u"&nbsp; · &nbsp;"_s);
  return zeilen.join(u"<br>"_s);
}

}  // namespace maerkte

namespace {

// Stands in when the caller supplies no label factory. Plain text keeps Qt from guessing that a
// label is markup, and an empty role becomes "feldname".
QLabel* eigene_beschriftung(const QString& text, const QString& rolle) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setProperty("rolle", rolle.isEmpty() ? u"feldname"_s : rolle);
  return label;
}

// The item has no owner until setItem hands it to the table, which then deletes it.
QTableWidgetItem* zelle(const QString& text, bool rechts = false) {
  auto* item = new QTableWidgetItem(text);
  if (rechts) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

ProfileDialog::ProfileDialog(Datenbank* datenbank, QWidget* parent, Maerktebeschriftung beschriftung,
                             Shopoeffner shop_oeffnen)
    : QDialog(parent),
      db(datenbank),
      _beschriftung(beschriftung ? std::move(beschriftung) : eigene_beschriftung),
      _shop_oeffnen(std::move(shop_oeffnen)) {
  setWindowTitle(t(u"Märkte und Anmeldungen"_s));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  resize(1020, 620);

  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(16, 14, 16, 14);
  aussen->setSpacing(10);

  auto* kopf = new QHBoxLayout;
  QLabel* titel = _beschriftung(t(u"Märkte und Anmeldungen"_s), u"ueberschrift"_s);
  titel->setWordWrap(false);
  kopf->addWidget(titel);
  kopf->addStretch(1);
  // The steps fetch their widgets through lambdas because the table and the buttons are created
  // further down; reading the pointers here would be too early.
  btn_tour = fuehrung::tour_knopf(this, db, [this] {
    return std::vector<Rundgangschritt>{
        {[this]() -> QWidget* { return tabelle; }, t(u"Ihre Märkte / Profile"_s),
         t(u"Jede Zeile ist ein getrennter Anmelde- und Marktzustand: eigene Anmeldung, eigene Cookies, eigene "
           u"Marktauswahl. „Standard“ genügt, solange alles im selben Markt verglichen wird."_s),
         {}},
        {[this]() -> QWidget* { return btn_neu; }, t(u"Neues Profil anlegen"_s),
         t(u"Ein zweites Profil lohnt, wenn Sie denselben Händler in zwei Zuständen brauchen – z. B. zwei "
           u"Filialen nebeneinander."_s),
         {}},
        {[this]() -> QWidget* { return btn_oeffnen; }, t(u"Anmelden / Markt wählen"_s),
         t(u"Händler links daneben auswählen und hier öffnen; dort anmelden bzw. den Markt wählen. Der Zustand wird "
           u"gespeichert und für alle Artikel dieses Profils genutzt."_s),
         {}},
    };
  });
  btn_tour->setObjectName(u"tour"_s);
  kopf->addWidget(btn_tour);
  aussen->addLayout(kopf);

  auto* zweck = new QGroupBox(t(u"Wofür das gut ist"_s));
  auto* zweck_layout = new QVBoxLayout(zweck);
  zweck_layout->addWidget(_beschriftung(
      t(u"Ein Eintrag hier ist ein eigener angemeldeter Zustand: eigene Anmeldung, eigene Cookies, eigene "
        u"Marktauswahl."_s) +
          u"\n\n"_s +
          t(u"Solange alle Artikel im selben Markt verglichen werden, genügt „Standard“ – dann ist hier nichts zu tun. "
            u"Ein zweiter Eintrag lohnt genau dann, wenn derselbe Shop in zwei Zuständen gebraucht wird, etwa dieselbe "
            u"Kette in zwei Filialen (Stadt A und Stadt B) nebeneinander. Jeder Artikel gehört zu genau einem Eintrag "
            u"und wird immer in dessen Zustand abgefragt."_s),
      u"hinweis"_s));
  // The table stretches; the explanation keeps the height its wrapped text needs.
  zweck->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  aussen->addWidget(zweck);

  // The column count must equal the number of labels in SPALTEN.
  tabelle = new QTableWidget(0, 6);
  tabelle->setObjectName(u"profiltabelle"_s);
  tabelle->setHorizontalHeaderLabels(maerkte::SPALTEN());
  // Whole rows and single selection are what let gewaehltes_profil derive one profile from
  // whichever cell comes first.
  tabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabelle->setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells are display only. Names and notes change through their own dialogs, which leaves the
  // double click free to open the shop.
  tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabelle->setAlternatingRowColors(true);
  tabelle->setShowGrid(false);
  tabelle->verticalHeader()->hide();
  tabelle->verticalHeader()->setDefaultSectionSize(32);
  tabelle->setMinimumHeight(170);  // a few rows stay visible under the hint and content groups
  aussen->addWidget(tabelle, 1);

  auto* inhaltsgruppe = new QGroupBox(t(u"Was in diesem Eintrag gespeichert ist"_s));
  auto* inhalt_layout = new QVBoxLayout(inhaltsgruppe);
  inhalt = new QLabel;
  inhalt->setObjectName(u"inhalt"_s);
  inhalt->setTextFormat(Qt::RichText);  // built with escaped data only
  inhalt->setWordWrap(true);
  inhalt->setTextInteractionFlags(Qt::TextSelectableByMouse);
  inhalt_layout->addWidget(inhalt);
  aussen->addWidget(inhaltsgruppe);

  haendlerwahl = new QComboBox;
  haendlerwahl->setObjectName(u"haendlerwahl"_s);
  haendlerwahl->setMinimumWidth(240);
  // Filled before the first table load, because selecting a profile also preselects a retailer in
  // this box.
  shopfenster::haendlerwahl_fuellen(haendlerwahl, shopfenster::haendlerwahl(db));
  btn_oeffnen = new QPushButton(maerkte::OEFFNEN_KNOPF());
  btn_oeffnen->setObjectName(u"oeffnen"_s);
  btn_oeffnen->setProperty("rolle", u"haupt"_s);
  btn_oeffnen->setToolTip(t(u"Öffnet den Shop in diesem Zustand. Dort einmal anmelden, Markt oder Postleitzahl wählen, "
                            u"Cookie-Hinweis bestätigen – danach laufen alle Abfragen dieses Eintrags so."_s));
  btn_neu = new QPushButton(t(u"Neuen Markt anlegen …"_s));
  btn_neu->setObjectName(u"neu"_s);
  btn_umbenennen = new QPushButton(t(u"Umbenennen …"_s));
  btn_umbenennen->setObjectName(u"umbenennen"_s);
  btn_notiz = new QPushButton(t(u"Notiz ändern …"_s));
  btn_notiz->setObjectName(u"notiz"_s);
  btn_loeschen = new QPushButton(t(u"Löschen"_s));
  btn_loeschen->setObjectName(u"loeschen"_s);
  btn_loeschen->setProperty("rolle", u"gefahr"_s);
  theme::klappliste_einrichten(haendlerwahl);
  aussen->addWidget(theme::knopfzeile(_beschriftung(t(u"Händler:"_s), u"feldname"_s), haendlerwahl, btn_oeffnen,
                                      btn_neu, btn_umbenennen, btn_notiz, btn_loeschen));

  auto* statusrahmen = new QFrame;
  statusrahmen->setProperty("rolle", u"statusfeld"_s);
  auto* status_layout = new QVBoxLayout(statusrahmen);
  status = new QLabel;
  status->setObjectName(u"status"_s);
  // The status line repeats profile names and store messages, so it must not be read as markup.
  status->setTextFormat(Qt::PlainText);
  status->setWordWrap(true);
  status_layout->addWidget(status);
  aussen->addWidget(statusrahmen);

  auto* unten = new QHBoxLayout;
  unten->addStretch(1);
  btn_schliessen = new QPushButton(t(u"Schließen"_s));
  btn_schliessen->setObjectName(u"schliessen"_s);
  unten->addWidget(btn_schliessen);
  aussen->addLayout(unten);

  connect(tabelle, &QTableWidget::itemSelectionChanged, this,
          fenster::grenze(this, db, [this] { _auswahl_geaendert(); }));
  // Takes the same path as the button but does not depend on the button being enabled, so
  // haendler_oeffnen makes its own checks.
  connect(tabelle, &QTableWidget::cellDoubleClicked, this, fenster::grenze(this, db, [this] { haendler_oeffnen(); }));
  connect(btn_oeffnen, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { haendler_oeffnen(); }));
  connect(btn_neu, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { neues_profil(); }));
  connect(btn_umbenennen, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { umbenennen(); }));
  connect(btn_notiz, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { notiz_aendern(); }));
  connect(btn_loeschen, &QPushButton::clicked, this, fenster::grenze(this, db, [this] { loeschen(); }));
  connect(btn_schliessen, &QPushButton::clicked, this, &QDialog::accept);

  // Has to come last: loading ends in _auswahl_geaendert, which writes to the buttons, the content
  // label, the status line and the retailer box.
  tabelle_laden();
}

// Groups the articles' shop domains by profile. Sets drop duplicates and sort: two articles at
// rewe.de and one at metro.de give metro.de, rewe.de.
std::map<QString, QStringList> ProfileDialog::_shops_je_profil() {
  std::map<QString, std::set<QString>> mengen;
  for (const Quelle& quelle : db->alle_artikel()) {
    // The entry is created even if the address yields no domain, so such a profile maps to an
    // empty list. A profile without articles has no entry, which is why callers check before
    // reading.
    std::set<QString>& shops = mengen[Datenbank::profil_von(quelle)];
    const QString domain = db::domain_von(quelle.text(u"url"_s));
    if (!domain.isEmpty()) shops.insert(domain);
  }
  std::map<QString, QStringList> ergebnis;
  for (const auto& [profil, shops] : mengen) ergebnis[profil] = QStringList(shops.begin(), shops.end());
  return ergebnis;
}

void ProfileDialog::tabelle_laden() {
  // Must be read before the rows are cleared, since that also clears the selection.
  const QString gemerkt = gewaehltes_profil();
  const std::map<QString, QStringList> shops_je = _shops_je_profil();
  std::map<QString, int> artikel_je;
  for (const Quelle& quelle : db->alle_artikel()) ++artikel_je[Datenbank::profil_von(quelle)];

  // Blocks the table's signals until the method returns, so no selection handler runs on a
  // half-filled table. The silent selectRow at the end is why _auswahl_geaendert is then called
  // directly.
  const QSignalBlocker ruhe(tabelle);
  tabelle->setRowCount(0);
  for (const Zeile& profil : db->profile()) {
    const QString name = profil.text(u"name"_s);
    const int zeile = tabelle->rowCount();
    tabelle->insertRow(zeile);
    auto* name_zelle = zelle(name);
    // The name is also kept as item data, and lookups read that instead of the displayed text.
    name_zelle->setData(maerkte::ROLLE_NAME, name);
    tabelle->setItem(zeile, maerkte::SPALTE_NAME, name_zelle);
    // Profiles without articles are missing from the map and count as 0, shown as a dash.
    const int artikel = artikel_je.count(name) ? artikel_je.at(name) : 0;
    tabelle->setItem(zeile, maerkte::SPALTE_ARTIKEL, zelle(artikel > 0 ? QString::number(artikel) : u"—"_s, true));
    const QStringList shops = shops_je.count(name) ? shops_je.at(name) : QStringList();
    auto* shops_zelle = zelle(maerkte::shops_text(shops));
    if (!shops.isEmpty()) shops_zelle->setToolTip(layouthilfe::tipp(shops.join(u'\n')));
    tabelle->setItem(zeile, maerkte::SPALTE_SHOPS, shops_zelle);
    // Asked by name, so the browser side must already know the current folder mapping when a
    // profile was just created or renamed.
    const bool eingerichtet = browser::profil_eingerichtet(name);
    auto* stand_zelle = zelle(eingerichtet ? t(u"ja"_s) : t(u"noch nicht"_s));
    if (!eingerichtet)
      stand_zelle->setToolTip(t(u"Hier wurde noch nie ein Shop geöffnet. Solange kein Zustand hinterlegt ist, sehen die "
                                u"Abfragen dieses Eintrags dieselben Seiten wie ein frischer Browser."_s));
    tabelle->setItem(zeile, maerkte::SPALTE_ANMELDUNG, stand_zelle);
    tabelle->setItem(zeile, maerkte::SPALTE_PLATZ, zelle(browser::groesse_lesbar(name), true));
    // A null note shows as an empty cell, and an empty cell gets no tooltip.
    auto* notiz_zelle =
        zelle(profil.ist_null(u"beschreibung"_s) ? QString() : shopfenster::notiz_text(profil.text(u"beschreibung"_s)));
    if (!notiz_zelle->text().isEmpty()) notiz_zelle->setToolTip(layouthilfe::tipp(notiz_zelle->text()));
    tabelle->setItem(zeile, maerkte::SPALTE_NOTIZ, notiz_zelle);
  }
  tabelle->resizeColumnsToContents();
  tabelle->horizontalHeader()->setStretchLastSection(true);

  // Row 0 is the fallback when the remembered profile no longer exists, for instance after a
  // deletion or a rename.
  int wahl = 0;
  for (int i = 0; i < tabelle->rowCount(); ++i)
    if (tabelle->item(i, 0)->data(maerkte::ROLLE_NAME).toString() == gemerkt) wahl = i;
  if (tabelle->rowCount() > 0) tabelle->selectRow(wahl);
  _auswahl_geaendert();
}

// An empty string means no selection. The selected item may lie in any column, so its row is used
// to reach the first cell, which carries the name.
QString ProfileDialog::gewaehltes_profil() const {
  const QList<QTableWidgetItem*> gewaehlt = tabelle ? tabelle->selectedItems() : QList<QTableWidgetItem*>();
  if (gewaehlt.isEmpty()) return {};
  const QTableWidgetItem* erste = tabelle->item(gewaehlt.first()->row(), 0);
  return erste ? erste->data(maerkte::ROLLE_NAME).toString() : QString();
}

// Selecting a different row fires the selection handler, which overwrites the status line, so
// callers write their own message afterwards. An unknown name returns false and leaves the
// selection alone.
bool ProfileDialog::profil_waehlen(const QString& name) {
  for (int i = 0; i < tabelle->rowCount(); ++i)
    if (tabelle->item(i, 0)->data(maerkte::ROLLE_NAME).toString() == name) {
      tabelle->selectRow(i);
      return true;
    }
  return false;
}

void ProfileDialog::_auswahl_geaendert() {
  const QString name = gewaehltes_profil();
  const bool gewaehlt = !name.isEmpty();
  // The standard profile can be opened and annotated but not renamed or deleted; umbenennen and
  // loeschen check this again themselves.
  const bool eigenes = gewaehlt && name != browser::STANDARD;
  btn_oeffnen->setEnabled(gewaehlt);
  btn_notiz->setEnabled(gewaehlt);
  btn_umbenennen->setEnabled(eigenes);
  btn_loeschen->setEnabled(eigenes);
  // With nothing selected the method stops here, so the retailer box keeps its last choice while
  // the open button is disabled.
  if (!gewaehlt) {
    inhalt->setText(t(u"Kein Eintrag ausgewählt."_s).toHtmlEscaped());
    status->setText(t(u"Einen Eintrag auswählen."_s));
    return;
  }
  // Shops and article count are read from the store again, so the panel does not depend on figures
  // from the last table load.
  const std::map<QString, QStringList> shops_je = _shops_je_profil();
  const QStringList shops = shops_je.count(name) ? shops_je.at(name) : QStringList();
  int artikel = 0;
  for (const Quelle& quelle : db->alle_artikel())
    if (Datenbank::profil_von(quelle) == name) ++artikel;
  const Profilstand stand = browser::profil_stand(name);
  inhalt->setText(maerkte::inhalt_html(stand, artikel, shops));
  // Replaces whatever retailer was chosen before, including a manual choice made for the
  // previously selected profile.
  _haendler_vorwaehlen(name);
  // Both texts hold the same two placeholders, so one replacement chain serves either case.
  const QString text =
      stand.eingerichtet
          ? t(u"„{name}“ ist eingerichtet. Meldet ein Shop plötzlich „Stelle nicht gefunden“, ist meist die Anmeldung "
              u"abgelaufen – dann hier einmal „{knopf}“ drücken."_s)
          : t(u"Für „{name}“ ist noch keine Anmeldung hinterlegt. Links neben „{knopf}“ einen Händler auswählen, den "
              u"Knopf drücken, anmelden und den Markt wählen."_s);
  // The name last: a market's name may itself hold a placeholder's text.
  status->setText(QString(text).replace(u"{knopf}"_s, btn_oeffnen->text()).replace(u"{name}"_s, name));
}

void ProfileDialog::_haendler_vorwaehlen(const QString& profil) {
  // Resets first, so the previous profile's retailer does not linger. Index 0 counts as no
  // retailer chosen.
  haendlerwahl->setCurrentIndex(0);
  const std::map<QString, QStringList> shops_je = _shops_je_profil();
  const QStringList shops = shops_je.count(profil) ? shops_je.at(profil) : QStringList();
  // Only a single shop is a clear answer. With none or several, or when that shop is not in the
  // box, the profile's name is used to find an entry.
  if (shops.size() == 1) {
    const int index = shopfenster::index_von(haendlerwahl, shops.first());
    if (index > 0) {
      haendlerwahl->setCurrentIndex(index);
      return;
    }
  }
  haendlerwahl->setCurrentIndex(shopfenster::aus_profilname(haendlerwahl, profil));
}

// Reached by button and by double click. Without a profile or an opener callback it does nothing;
// without a retailer it asks for one in the status line.
void ProfileDialog::haendler_oeffnen() {
  const QString profil = gewaehltes_profil();
  if (profil.isEmpty() || !_shop_oeffnen) return;
  const QString domain = haendlerwahl->currentData().toString();
  if (domain.isEmpty()) {
    status->setText(t(u"Bitte zuerst neben dem Knopf einen Händler auswählen."_s));
    return;
  }
  _shop_oeffnen(profil, shopfenster::startadresse(db, domain));
  // Once the callback returns, the login state and disk use may have changed, so both are read
  // again. The selected profile stays selected.
  tabelle_laden();
}

void ProfileDialog::neues_profil() {
  const std::optional<QString> gewaehlt = shopfenster::marktname_erfragen(this);
  // Cancelling leaves the store, the table and the status line as they were.
  if (!gewaehlt) return;
  const QString name = *gewaehlt;
  const auto [ok, nachricht] = db->profil_anlegen(name);
  if (!ok) {
    rueckfrage::information(this, t(u"Nicht angelegt"_s), nachricht);
    return;
  }
  // The browser side needs the new folder mapping before the reload, which asks it for login state
  // and size by profile name.
  browser::ordnerzuordnung_setzen(db->profilordner_zuordnung());
  // Set only after a successful store change; it records that something was altered while the
  // dialog was open.
  geaendert = true;
  tabelle_laden();
  // The reload keeps the old selection, so the new profile has to be selected explicitly.
  profil_waehlen(name);
  // Written last, because selecting the new row has just put the general hint in the status line.
  status->setText(nachricht +
                  t(u" Jetzt „{knopf}“ drücken und dort anmelden – erst danach fragt dieser Eintrag anders ab als "
                    u"„Standard“."_s)
                      .replace(u"{knopf}"_s, btn_oeffnen->text()));
}

void ProfileDialog::umbenennen() {
  const QString alt = gewaehltes_profil();
  if (alt.isEmpty() || alt == browser::STANDARD) return;
  const std::optional<QString> antwort = rueckfrage::text_eingeben(this, t(u"Umbenennen"_s), t(u"Neuer Name:"_s), alt);
  if (!antwort) return;
  const QString neu = texte::trimmen(*antwort);
  // Blank or unchanged input ends quietly. Trimming comes first, so the old name with added spaces
  // also counts as unchanged.
  if (neu.isEmpty() || neu == alt) return;
  // A refused name is reported and the method ends before the mapping and the table are touched.
  if (!db->profil_umbenennen(alt, neu)) {
    rueckfrage::information(this, t(u"Name nicht möglich"_s), t(u"Der Name ist leer oder schon vergeben."_s));
    return;
  }
  // The mapping ties names to folders, so it must be renewed before anything asks the browser side
  // about the new name.
  browser::ordnerzuordnung_setzen(db->profilordner_zuordnung());
  geaendert = true;
  tabelle_laden();
  // The reload looks for the old name, which is gone, and falls back to the first row; this moves
  // the selection to the renamed profile.
  profil_waehlen(neu);
  status->setText(u"Heißt jetzt „"_s + neu + u"“. Die Anmeldung bleibt erhalten."_s);
}

// Open to the standard profile as well, since a note changes neither name nor folder.
void ProfileDialog::notiz_aendern() {
  const QString name = gewaehltes_profil();
  if (name.isEmpty()) return;
  QString bisher;
  // The current note is read from the store, not from the cell, whose text has passed through
  // notiz_text. A null note starts the input empty.
  for (const Zeile& profil : db->profile())
    if (profil.text(u"name"_s) == name && !profil.ist_null(u"beschreibung"_s)) bisher = profil.text(u"beschreibung"_s);
  const std::optional<QString> antwort = rueckfrage::text_eingeben(
      this, t(u"Notiz"_s), t(u"Kurze Notiz zu diesem Eintrag – etwa Kundennummer oder Markt:"_s), bisher);
  // Cancel and an empty answer differ: cancel keeps the old note, while an empty answer is stored
  // and so clears it.
  if (!antwort) return;
  db->profil_notiz_setzen(name, texte::trimmen(*antwort));
  geaendert = true;
  tabelle_laden();
}

void ProfileDialog::loeschen() {
  const QString name = gewaehltes_profil();
  if (name.isEmpty() || name == browser::STANDARD) return;
  // Counted before asking, so the question can say how many articles will move to the standard
  // profile. With none, that sentence is left out.
  int artikel = 0;
  for (const Quelle& quelle : db->alle_artikel())
    if (Datenbank::profil_von(quelle) == name) ++artikel;
  QString text = t(u"„{name}“ löschen?"_s).replace(u"{name}"_s, name) + u"\n\n"_s;
  if (artikel > 0)
    text += QString::number(artikel) +
            t(u" Artikel laufen danach über „Standard“ und werden im dortigen Zustand abgefragt."_s) + u"\n\n"_s;
  text += t(u"Die hinterlegte Anmeldung geht dabei verloren."_s);
  // Only an explicit yes continues; closing the question counts as a refusal.
  if (rueckfrage::frage(this, t(u"Eintrag löschen"_s), text) != QMessageBox::Yes) return;
  // The store removes the folder too, so no later profile can be handed this login.
  const auto [ok, nachricht] = db->profil_loeschen(name);
  if (ok) {
    // The engine may hold the profile open; a new market of this name must start empty.
    browser::profil_verwerfen(name);
    geaendert = true;
  }
  // Reloads after a failed deletion too, so the table shows what the store really holds. After a
  // successful one the first row becomes selected.
  tabelle_laden();
  // The store's message covers success and failure alike, and it comes after the reload so that it
  // is not overwritten.
  status->setText(nachricht);
}

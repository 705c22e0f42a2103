/*
 * Supplies the texts of the first-steps guide and the guided tours, and the two dialogs that lead
 * to them. EinrichtungsHilfe turns each entry of SEITEN into a page; a page button either runs a
 * callback from the action map or closes the dialog with its own result code for the tutorials.
 * TutorialHub offers the entries of TEILE and keeps the key of the chosen one, and tour turns such
 * a key into a list of steps. The shown ways out of the guide record in the store that it was
 * seen, before the dialog closes.
 */
#include "hilfe_einrichtung.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "db.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace hilfe_einrichtung {

// Built and translated once, on the first call, and kept for the rest of the run, so the language
// has to be set before that. The last two values of an entry belong together as button text and
// action key; a page with both empty gets no button. Apart from TUTORIALS, a key has to match one
// in the action map exactly, or its button only turns the page.
const std::vector<Seite>& SEITEN() {
  static const std::vector<Seite> seiten{
      {t(u"Willkommen bei Lumeranthe"_s),
       t(u"Lumeranthe liest Preise von Shopseiten aus und schreibt sie in eine Liste – so sehen Sie auf einen "
         u"Blick, wo Ihr Artikel am günstigsten ist. Diese kurze Tour zeigt die Reihenfolge. Sie können "
         u"jederzeit „Später“ drücken und sie über „Hilfe → Erste Schritte“ erneut öffnen."_s) +
           u"\n\n"_s +
           t(u"Lieber direkt im Programm geführt werden? Öffnen Sie die interaktiven Tutorials (einzeln startbar)."_s),
       t(u"Interaktive Tutorials öffnen"_s), QString::fromLatin1(TUTORIALS)},
      {t(u"Schritt 1 — Ersten Artikel anlegen"_s),
       t(u"Eigene Artikelnummer und die Adresse der Produktseite beim Händler eintragen. Die Adresse müssen "
         u"Sie nicht kennen: im Artikelfenster gibt es „Im Web suchen“."_s),
       t(u"Artikel anlegen …"_s), u"artikel_anlegen"_s},
      {t(u"Schritt 2 — Festlegen, wo der Preis steht"_s),
       t(u"Im selben Fenster auf „Felder automatisch erkennen“ drücken. Liefert der Shop seine Produktdaten "
         "maschinenlesbar mit (die meisten tun das), ist es erledigt. Sonst ein Feld auswählen und die Stelle auf der "
         "Seite anklicken."_s) +
           u"\n\n"_s +
           t(u"Das ist nur beim ERSTEN Artikel eines Shops nötig – daraus wird eine Vorlage für alle weiteren Artikel "
             "desselben Shops."_s),
       {}, {}},
      {t(u"Schritt 3 — Preise aktualisieren"_s),
       t(u"Über „Artikel → Preise aktualisieren“ öffnet das Programm jede Seite und schreibt die aktuellen "
         u"Preise in die Liste. Danach zeigt die Übersicht den günstigsten Händler und den Abstand zu Ihrem "
         u"eigenen Preis."_s),
       {}, {}},
      {t(u"Schritt 4 — Nur bei Bedarf: anmelden"_s),
       t(u"Zeigt ein Shop ohne Anmeldung keine Preise (viele Großhändler) oder verlangt er die Wahl eines Marktes, dann "
         "einmal „Händler → Händler öffnen“ und dort anmelden/Markt wählen. Das bleibt gespeichert."_s),
       t(u"Händler öffnen …"_s), u"shop_oeffnen"_s},
  };
  return seiten;
}

// The first value is the key that TutorialHub hands back and that tour compares; a changed key has
// to be changed in both places. The other two are the button's text and its explanation. As with
// SEITEN, the translation happens on the first call only.
const std::vector<Teil>& TEILE() {
  static const std::vector<Teil> teile{
      {u"ueberblick"_s, t(u"Überblick über das Programm"_s), t(u"Ein kurzer Rundgang durch die wichtigsten Stellen."_s)},
      {u"artikel"_s, t(u"Ersten Artikel anlegen (geführt)"_s),
       t(u"Öffnet das Artikelfenster und führt Sie Feld für Feld durch."_s)},
      {u"haendler"_s, t(u"Händler einrichten (inkl. Märkte / Profile)"_s),
       t(u"Händler hinzufügen, anmelden, Preisstelle festlegen und was Märkte/Profile sind."_s)},
  };
  return teile;
}

// Just "haendler" has steps of its own here; every other name, an unknown or empty one included,
// gets the general walk through the program. The list is built anew on each call, so its texts
// follow the current language.
std::vector<Tourschritt> tour(const QString& name) {
  if (name == u"haendler"_s) {
    const QString shops = u"shops"_s;
    // Each step gives the tab, the target on it, a title and a text. The targets are plain
    // strings, so the compiler does not notice when one of them is renamed elsewhere. Two steps in
    // a row may share a target, as the last two do with btn_maerkte.
    return {
        {shops, u"shoptabelle"_s, t(u"Die Händlerliste"_s),
         t(u"Hier stehen Ihre Händler. Sie ergeben sich aus den Adressen Ihrer Artikel – ein Händler erscheint, "
           u"sobald Sie bei ihm einen Artikel/eine Quelle haben."_s)},
        {shops, u"btn_haendler_hinzu"_s, t(u"Händler hinzufügen"_s),
         t(u"Empfohlene Händler (passend zu Land und Bereich) auswählen – oder einen eigenen Händler anlegen."_s)},
        {shops, u"btn_shopschritt"_s, t(u"Händler einrichten"_s),
         t(u"Dieser Knopf sagt, was als Nächstes dran ist: anmelden, Preisstelle festlegen, Suche einrichten – je nach "
           "Stand des markierten Händlers."_s)},
        {shops, u"btn_vorlagen"_s, t(u"Preisstelle"_s),
         t(u"Einmal je Shop festlegen, wo auf der Produktseite der Preis steht. Alle weiteren Artikel dieses Shops "
           "übernehmen das automatisch."_s)},
        {shops, u"btn_maerkte"_s, t(u"Märkte / Profile – was ist das?"_s),
         t(u"Ein Markt/Profil ist ein getrennter Anmelde- und Marktzustand: eigene Anmeldung samt gewähltem "
           u"Markt (PLZ/Filiale). Das ist NICHT der Händler selbst. So können Sie denselben Händler in zwei "
           u"Zuständen getrennt abfragen."_s)},
        {shops, u"btn_maerkte"_s, t(u"Profile verwalten"_s),
         t(u"Über „Märkte / Profile“ legen Sie weitere Profile an und melden sich darin an. Jeder Artikel wird "
           u"einem Profil zugeordnet und in dessen Zustand abgefragt. Klicken Sie auf den Knopf, um die "
           u"Verwaltung zu öffnen."_s)},
    };
  }
  // The opening step names neither tab nor target, as it speaks about the tour itself. Targets of
  // the form "reiter:…" mean a tab at the top and leave the first value empty.
  const QString artikel = u"artikel"_s;
  return {
      {{}, {}, t(u"Kurzer Rundgang"_s),
       t(u"Ich zeige Ihnen die wichtigsten Stellen. Mit „Weiter“ geht es Schritt für Schritt weiter; „Beenden“ "
         u"oder Esc bricht ab."_s)},
      {{}, u"reiter:artikel"_s, t(u"Die Reiter oben"_s),
       t(u"Hier wechseln Sie zwischen Artikel, Händler, Auswertung, Import/Export und Hilfe. Darunter "
         u"erscheinen jeweils die passenden Knöpfe."_s)},
      {artikel, u"btn_neu"_s, t(u"Artikel anlegen"_s),
       t(u"Hier legen Sie einen Artikel an: eigene Nummer und die Produktseite beim Händler. Die Adresse "
         u"können Sie auch „Im Web suchen“."_s)},
      {artikel, u"btn_marktvergleich"_s, t(u"Marktvergleich"_s),
       t(u"Findet denselben Artikel bei vielen Händlern auf einmal (oder – über die Häkchen – nur bei einzelnen) und "
         "übernimmt passende Treffer als Vergleichsquelle."_s)},
      {artikel, u"btn_alle"_s, t(u"Preise aktualisieren"_s),
       t(u"Holt für alle Artikel die aktuellen Preise von den Shopseiten und schreibt sie in die Liste."_s)},
      {artikel, u"tabelle"_s, t(u"Die Artikelliste"_s),
       t(u"Je Artikel sehen Sie den günstigsten Händler, Ihren eigenen Preis und den Abstand dazu. Pfeil vorne "
         u"klappt die einzelnen Händlerquellen auf."_s)},
      {{}, u"reiter:shops"_s, t(u"Händler einrichten"_s),
       t(u"Im Reiter „Händler“ richten Sie Händler ein, melden sich an (bei Großhandel bzw. Märkten mit "
         u"Marktwahl) und fügen empfohlene Händler hinzu."_s)},
      {{}, u"reiter:auswertung"_s, t(u"Auswertung"_s),
       t(u"Änderungsbericht, Marktposition und das Zuverlässigkeits-Cockpit – die Auswertungen über alle Artikel."_s)},
      {{}, u"reiter:hilfe"_s, t(u"Hilfe & Handbuch"_s),
       t(u"Das Handbuch (mit Sprungmarken direkt ins Programm) und diese Hilfe finden Sie jederzeit hier. Viel "
         u"Erfolg!"_s)},
  };
}

// Writes the same value each time, so repeated calls do no harm: a page button and the later
// closing of the dialog both come here. Without a store nothing is recorded.
void tour_gemacht_setzen(Datenbank* datenbank) {
  if (!datenbank) return;
  // accept and reject call this before the base class closes the dialog; an exception let through
  // here would keep the window open.
  try {
    datenbank->einstellung_setzen(einstellungstabelle::tour_gemacht, true);
  } catch (const std::exception&) {
    // A closed store: the offer may come once more, nothing is lost.
  }
}

}  // namespace hilfe_einrichtung

namespace {

QLabel* beschriftung(const QString& text, const char* rolle) {
  auto* label = new QLabel(text);
  // Without this the label guesses the format, and a text that looks like HTML would be shown as
  // markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setProperty("rolle", QString::fromLatin1(rolle));
  return label;
}

}  // namespace

// Builds all pages at once and shows the first one at the end. The caller's action map is moved in
// and kept for as long as the dialog lives; an empty handbuch hides the manual button.
EinrichtungsHilfe::EinrichtungsHilfe(Datenbank* datenbank, QWidget* parent, Hilfeaktionen aktionen,
                                     std::function<void()> handbuch)
    : QDialog(parent), _datenbank(datenbank), _aktionen(std::move(aktionen)) {
  setWindowTitle(t(u"Erste Schritte"_s));
  setSizeGripEnabled(true);
  resize(640, 460);
  auto* rahmen = new QVBoxLayout(this);
  rahmen->setContentsMargins(20, 18, 20, 14);
  rahmen->setSpacing(12);

  fortschritt = beschriftung(QString(), "hinweis");
  // Switched back off, as beschriftung turns wrapping on: the progress text is one short line.
  fortschritt->setWordWrap(false);
  rahmen->addWidget(fortschritt);

  stapel = new QStackedWidget;
  for (const hilfe_einrichtung::Seite& seite : hilfe_einrichtung::SEITEN()) {
    auto* blatt = new QWidget;
    auto* spalte = new QVBoxLayout(blatt);
    spalte->setContentsMargins(0, 0, 0, 0);
    spalte->setSpacing(10);
    spalte->addWidget(beschriftung(seite.titel, "ueberschrift"));
    spalte->addWidget(beschriftung(seite.text, "hinweis"));
    QPushButton* knopf = nullptr;
    // Both values are needed: a text without a key would give a button that does nothing but turn
    // the page, a key without a text a button with no label.
    if (!seite.knopf.isEmpty() && !seite.aktion.isEmpty()) {
      knopf = new QPushButton(u"▶  "_s + seite.knopf);
      knopf->setProperty("rolle", u"haupt"_s);
      knopf->setToolTip(t(u"Bringt Sie direkt an diese Stelle im Programm."_s));
      knopf->setAutoDefault(false);
      auto* zeile = new QHBoxLayout;
      zeile->addWidget(knopf);
      zeile->addStretch();
      spalte->addLayout(zeile);
      // Copied for the lambda, so the click does not depend on the loop variable.
      const QString aktion = seite.aktion;
      connect(knopf, &QPushButton::clicked, this, [this, aktion] { _knopf_gedrueckt(aktion); });
    }
    spalte->addStretch();
    // Also stored when null, so that the index in seitenknoepfe equals the page number. With the
    // pages above, 0, 1 and 4 have a button while 2 and 3 hold null.
    seitenknoepfe.push_back(knopf);
    stapel->addWidget(blatt);
  }
  rahmen->addWidget(stapel, 1);

  auto* fuss = new QHBoxLayout;
  btn_handbuch = new QPushButton(t(u"Handbuch"_s));
  btn_zurueck = new QPushButton(t(u"◂ Zurück"_s));
  btn_weiter = new QPushButton(t(u"Weiter ▸"_s));
  btn_weiter->setProperty("rolle", u"haupt"_s);
  btn_spaeter = new QPushButton(t(u"Später"_s));
  // Push buttons in a dialog are auto-default on their own, so Return would press one of them and
  // turn the page or close the guide unasked.
  for (QPushButton* knopf : {btn_handbuch, btn_zurueck, btn_weiter, btn_spaeter}) knopf->setAutoDefault(false);
  fuss->addWidget(btn_handbuch);
  fuss->addStretch();
  fuss->addWidget(btn_zurueck);
  fuss->addWidget(btn_weiter);
  fuss->addWidget(btn_spaeter);
  rahmen->addLayout(fuss);
  btn_handbuch->setVisible(static_cast<bool>(handbuch));

  // Captured by value, because the constructor's parameter is gone by the time of the click.
  connect(btn_handbuch, &QPushButton::clicked, this, [handbuch] {
    if (handbuch) handbuch();
  });
  connect(btn_zurueck, &QPushButton::clicked, this, [this] { _blaettern(-1); });
  connect(btn_weiter, &QPushButton::clicked, this, [this] { _blaettern(1); });
  connect(btn_spaeter, &QPushButton::clicked, this, [this] { accept(); });
  // Comes last, since the progress text and the label of the next button depend on the number of
  // pages in the stack.
  _seite_zeigen(0);
}

// The stack is the only place that holds the current page, so there is no second index to keep in
// step.
int EinrichtungsHilfe::seite() const { return stapel->currentIndex(); }
int EinrichtungsHilfe::seiten() const { return stapel->count(); }

// "Später" and "Fertig" both end here, so putting the guide off counts as having seen it. Recorded
// first, then closed.
void EinrichtungsHilfe::accept() {
  hilfe_einrichtung::tour_gemacht_setzen(_datenbank);
  QDialog::accept();
}

// Escape and the title bar's close button arrive here instead of in accept, and they count as seen
// as well.
void EinrichtungsHilfe::reject() {
  hilfe_einrichtung::tour_gemacht_setzen(_datenbank);
  QDialog::reject();
}

// Expects an index from 0 to seiten() - 1. With five pages, index 1 reads "Schritt 2 von 5" and
// index 4 turns "Weiter" into "Fertig"; going back from there restores the label, as it is set on
// each call.
void EinrichtungsHilfe::_seite_zeigen(int index) {
  stapel->setCurrentIndex(index);
  fortschritt->setText(
      t(u"Schritt {a} von {b}"_s).replace(u"{a}"_s, QString::number(index + 1)).replace(u"{b}"_s, QString::number(seiten())));
  btn_zurueck->setEnabled(index > 0);
  btn_weiter->setText(index == seiten() - 1 ? t(u"Fertig"_s) : t(u"Weiter ▸"_s));
}

// Stepping past the last page finishes the guide: from page 4 of 0 to 4 the target is 5, which
// calls accept. A step back from page 0 is ignored.
void EinrichtungsHilfe::_blaettern(int richtung) {
  const int ziel = seite() + richtung;
  if (ziel < 0) return;
  if (ziel >= seiten()) {
    accept();
    return;
  }
  _seite_zeigen(ziel);
}

void EinrichtungsHilfe::_knopf_gedrueckt(const QString& aktion) {
  // Needed here because done, used just below, closes the dialog without passing through accept or
  // reject.
  hilfe_einrichtung::tour_gemacht_setzen(_datenbank);
  if (aktion == QString::fromLatin1(hilfe_einrichtung::TUTORIALS)) {
    // The separate result code lets the caller tell this way out from a plain accept or reject.
    done(ERGEBNIS_RUNDGANG);
    return;
  }
  const auto eintrag = _aktionen.find(aktion);
  // Runs while the guide is still open. A missing or empty action is skipped, and the guide moves
  // on all the same.
  if (eintrag != _aktionen.end() && eintrag->second) eintrag->second();
  // The action may have put another window in front; the guide comes back on top before it shows
  // the next page.
  raise();
  activateWindow();
  // On the last page this closes the guide: after "Händler öffnen …" on page 4 the step leads to
  // 5, and _blaettern accepts.
  _blaettern(1);
}

// Starts no tour itself. A click stores the part's key in _gewaehlt and accepts; closing the
// window any other way rejects and leaves _gewaehlt untouched, so the key should be read after an
// accepted result.
TutorialHub::TutorialHub(QWidget* parent) : QDialog(parent) {
  setWindowTitle(t(u"Tutorials"_s));
  setMinimumWidth(460);
  auto* rahmen = new QVBoxLayout(this);
  rahmen->setContentsMargins(18, 16, 18, 14);
  rahmen->setSpacing(8);
  rahmen->addWidget(beschriftung(t(u"Was möchten Sie lernen?"_s), "ueberschrift"));
  rahmen->addWidget(beschriftung(
      t(u"Jeden Teil können Sie einzeln starten – Sie müssen nicht das ganze Tutorial durchklicken."_s), "hinweis"));
  for (const hilfe_einrichtung::Teil& teil : hilfe_einrichtung::TEILE()) {
    auto* knopf = new QPushButton(u"▶  "_s + teil.titel);
    knopf->setProperty("rolle", u"haupt"_s);
    knopf->setToolTip(teil.erklaerung);
    knopf->setAutoDefault(false);
    rahmen->addWidget(knopf);
    rahmen->addWidget(beschriftung(teil.erklaerung, "hinweis"));
    knoepfe.push_back(knopf);
    const QString schluessel = teil.schluessel;
    connect(knopf, &QPushButton::clicked, this, [this, schluessel] {
      // Set before accept, so that the choice is already there when the caller gets control back.
      _gewaehlt = schluessel;
      accept();
    });
  }
  auto* leiste = new QDialogButtonBox(QDialogButtonBox::Close);
  leiste->button(QDialogButtonBox::Close)->setText(t(u"Schließen"_s));
  // The standard Close button has the reject role, so it reports through rejected and not through
  // accepted.
  connect(leiste, &QDialogButtonBox::rejected, this, &QDialog::reject);
  rahmen->addWidget(leiste);
}

/*
 * Lets the user pick a country and a range of goods, suggests matching retailers with checkboxes
 * and hands the ticked ones to the store. Changing either box rebuilds the list through
 * `liste_bauen`, which fills `_kaesten`, the map from domain to checkbox that bulk ticking and
 * finishing read. Retailers the user adds by hand go into the store at once and are kept in
 * `_eigene`, so they reappear after each rebuild. Ticked suggestions are handed over only when
 * `_abschliessen` runs.
 */
#include "markt_onboarding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "db.h"
#include "fenster.h"
#include "fuehrung.h"
#include "haendler.h"
#include "layouthilfe.h"
#include "picker.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "texte.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace markt_onboarding {

// Only the names are translated; the codes are what the rest of the dialog compares. XX has no
// catalogue, so choosing it leads to the hint instead of suggestions.
std::vector<Land> LAENDER() {
  // In the interface's language, as the market comparison names them; never kept, so a name
  // never stays in the language of the first call.
  return {{t(u"Deutschland"_s), u"DE"_s}, {t(u"Österreich"_s), u"AT"_s}, {t(u"Schweiz"_s), u"CH"_s},
          {t(u"Anderes Land"_s), u"XX"_s}};
}

const QStringList& LAENDER_MIT_HAENDLERN() {
  // Can be kept between calls, unlike the country names, because codes do not depend on the
  // language.
  static const QStringList codes{u"AT"_s, u"CH"_s, u"DE"_s};
  return codes;
}

}  // namespace markt_onboarding

namespace {

// Plain text keeps markup characters in a text visible as typed. The label starts without a
// parent, so the caller has to put it into a layout, which gives it an owner.
QLabel* farbiger_text(const QString& text, const QString& farbe) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(u"color: %1;"_s.arg(farbe));
  return label;
}

}  // namespace

MarktOnboarding::MarktOnboarding(Datenbank* datenbank, QWidget* parent, bool dunkel,
                                 const std::optional<QString>& startland)
    : QDialog(parent), _db(datenbank) {
  // Trimming and upper-casing make " ch " match the item data CH in the box.
  if (startland) _festes_land = texte::trimmen(*startland).toUpper();
  const Farben& farben = theme::palette(dunkel);
  setWindowTitle(t(u"Lumeranthe einrichten – Händler"_s));
  setMinimumWidth(560);
  resize(600, 680);

  auto* aussen = new QVBoxLayout(this);
  aussen->setContentsMargins(18, 16, 18, 14);
  aussen->setSpacing(10);

  auto* kopf = new QHBoxLayout;
  QLabel* titel = farbiger_text(t(u"Welche Händler sollen verglichen werden?"_s), farben.schrift);
  // A second style sheet replaces the one set by `farbiger_text`, so the colour has to be repeated
  // here.
  titel->setStyleSheet(u"color: %1; font-size: 18px; font-weight: 600;"_s.arg(farben.schrift));
  kopf->addWidget(titel);
  kopf->addStretch(1);
  // The steps reach their widgets through functions because `_land`, `_bereich` and the others are
  // created only further down; pointers taken here would not be valid yet.
  QPushButton* tour = fuehrung::tour_knopf(this, _db, [this] {
    return std::vector<Rundgangschritt>{
        {[this]() -> QWidget* { return _land; }, t(u"Land"_s),
         t(u"Wählen Sie Ihr Land – es bestimmt, welche Händler überhaupt in Frage kommen und in welcher Währung "
           u"verglichen wird."_s),
         {}},
        {[this]() -> QWidget* { return _bereich; }, t(u"Bereich"_s),
         t(u"Lebensmittel, Non-Food (Technik/Haushalt) oder beides – die Vorschlagsliste passt sich an."_s), {}},
        {[this]() -> QWidget* { return _rollbereich; }, t(u"Empfohlene Händler"_s),
         t(u"Hier stehen die passenden Händler mit Häkchen. Nur die angehakten werden übernommen – nehmen Sie "
           u"den Haken weg, wo Sie einen Händler nicht brauchen."_s),
         {}},
        {[this]() -> QWidget* { return _eigener; }, t(u"Eigener Händler"_s),
         t(u"Fehlt ein Händler in der Liste? Hier legen Sie einen eigenen an (Adresse der Suchseite + Name)."_s), {}},
        {[this]() -> QWidget* { return _annehmen; }, t(u"Hinzufügen"_s),
         t(u"Übernimmt die angehakten Händler in den Marktvergleich. Weitere können Sie später jederzeit "
           u"ergänzen."_s),
         {}},
    };
  });
  tour->setObjectName(u"tour"_s);
  kopf->addWidget(tour);
  aussen->addLayout(kopf);

  QLabel* einleitung = farbiger_text(
      _festes_land ? t(u"Für dieses Land schlagen wir passende Händler vor. Sie übernehmen nur die angehakten; weitere "
                       u"können Sie später jederzeit hinzufügen."_s)
                   : t(u"Wählen Sie Land und Bereich – dann schlagen wir passende Händler vor. Sie übernehmen nur die "
                       u"angehakten; weitere können Sie später jederzeit hinzufügen oder den Bereich umschalten."_s),
      farben.schrift_leise);
  einleitung->setWordWrap(true);
  aussen->addWidget(einleitung);

  auto* gruppe = new QGroupBox;
  auto* wahlzeile = new QHBoxLayout(gruppe);
  _land = new QComboBox;
  for (const auto& land : markt_onboarding::LAENDER()) _land->addItem(land.name, land.code);
  if (_festes_land) {
    int stelle = _land->findData(*_festes_land);
    // A country the choice lacks (one the settings allow) is shown as it was set, never
    // replaced by another country's retailers.
    if (stelle < 0 && !_festes_land->isEmpty()) {
      // The code serves as both label and data, so `gewaehltes_land` returns it unchanged. For FR,
      // `findData` gives -1, the entry is appended after the four countries and index 4 is
      // selected.
      _land->addItem(*_festes_land, *_festes_land);
      stelle = _land->count() - 1;
    }
    // An empty preset country adds no entry and leaves -1, which becomes index 0, the first
    // country.
    _land->setCurrentIndex(std::max(stelle, 0));
    _land->setEnabled(false);
  }
  _bereich = new QComboBox;
  _bereich->addItem(t(u"Lebensmittel"_s), u"food"_s);
  _bereich->addItem(t(u"Non-Food (Technik, Haushalt …)"_s), u"nonfood"_s);
  _bereich->addItem(t(u"Beides"_s), u"beides"_s);
  // A stored range that the box does not hold gives -1 and falls back to the first entry,
  // groceries.
  _bereich->setCurrentIndex(std::max(_bereich->findData(haendler::bereich_aktiv(*_db)), 0));
  theme::klappliste_einrichten({_land, _bereich});
  wahlzeile->addWidget(new QLabel(t(u"Land:"_s)));
  wahlzeile->addWidget(_land, 1);
  wahlzeile->addSpacing(12);
  wahlzeile->addWidget(new QLabel(t(u"Bereich:"_s)));
  wahlzeile->addWidget(_bereich, 1);
  aussen->addWidget(gruppe);

  _hinweis = farbiger_text({}, farben.warnung);
  _hinweis->setWordWrap(true);
  _hinweis->hide();
  aussen->addWidget(_hinweis);

  auto* werkzeug = new QHBoxLayout;
  werkzeug->addWidget(new QLabel(t(u"Vorgeschlagene Händler:"_s)));
  werkzeug->addStretch(1);
  _eigener = new QPushButton(t(u"＋ Eigener Händler …"_s));
  _eigener->setToolTip(t(u"Einen Händler anlegen, der nicht in der Empfehlungsliste steht (eigene Adresse/Name)."_s));
  auto* alle = new QPushButton(t(u"alle"_s));
  auto* keine = new QPushButton(t(u"keine"_s));
  werkzeug->addWidget(_eigener);
  werkzeug->addWidget(alle);
  werkzeug->addWidget(keine);
  aussen->addLayout(werkzeug);

  _rollbereich = new QScrollArea;
  _rollbereich->setFrameShape(QFrame::NoFrame);
  // Lets the inner panel follow the viewport's width and grow with the rows that `liste_bauen`
  // adds and removes.
  _rollbereich->setWidgetResizable(true);
  _liste = new QWidget;
  _zeilen = new QVBoxLayout(_liste);
  _zeilen->setContentsMargins(2, 2, 6, 2);
  _zeilen->setSpacing(3);
  _rollbereich->setWidget(_liste);
  aussen->addWidget(_rollbereich, 1);

  auto* knoepfe = new QDialogButtonBox;
  _annehmen = knoepfe->addButton(t(u"Ausgewählte hinzufügen"_s), QDialogButtonBox::AcceptRole);
  _annehmen->setProperty("rolle", u"haupt"_s);
  _ueberspringen = knoepfe->addButton(t(u"Ohne Händler fortfahren"_s), QDialogButtonBox::RejectRole);
  _ueberspringen->setToolTip(
      t(u"Keine Händler übernehmen – Sie können sie später jederzeit über „alle/Hinzufügen“ ergänzen."_s));
  theme::beschriftung_sichern({_annehmen, _ueberspringen, _eigener});
  aussen->addWidget(knoepfe);

  const auto sicher = [this](auto tun) { return fenster::grenze(this, _db, std::move(tun)); };
  // Connected only after the boxes are filled and preselected. Earlier, those changes would
  // already call `liste_bauen`, while the list layout and the accept button did not exist.
  connect(_land, &QComboBox::currentIndexChanged, this, sicher([this] { liste_bauen(); }));
  connect(_bereich, &QComboBox::currentIndexChanged, this, sicher([this] { liste_bauen(); }));
  connect(_eigener, &QPushButton::clicked, this, sicher([this] { eigener_haendler(); }));
  connect(alle, &QPushButton::clicked, this, sicher([this] { alle_setzen(true); }));
  connect(keine, &QPushButton::clicked, this, sicher([this] { alle_setzen(false); }));
  connect(_annehmen, &QPushButton::clicked, this, sicher([this] { _abschliessen(true); }));
  connect(_ueberspringen, &QPushButton::clicked, this, sicher([this] { _abschliessen(false); }));

  liste_bauen();
}

// Returns the code held as item data, not the translated name, so comparisons work in every
// language.
QString MarktOnboarding::gewaehltes_land() const { return _land->currentData().toString(); }

QString MarktOnboarding::gewaehlter_bereich() const { return _bereich->currentData().toString(); }

// Shared by the missing catalogue and by address errors. The text stays until a rebuild for a
// country with a catalogue hides it.
void MarktOnboarding::_hinweis_zeigen(const QString& text) {
  _hinweis->setText(text);
  _hinweis->show();
}

// Rebuilds all rows from the current country and range. With `haken_behalten` the present ticks
// win over the stored choice; without it they are discarded.
void MarktOnboarding::liste_bauen(bool haken_behalten) {
  // The user's ticks survive adding an own retailer; a fresh list shows what was chosen before:
  // declined suggestions stay unticked.
  std::map<QString, bool> vorher;
  // Has to be read before the rows are deleted below, since `_kaesten` holds bare pointers to
  // those checkboxes.
  if (haken_behalten)
    for (const auto& [domain, kasten] : _kaesten) vorher[domain] = kasten->isChecked();
  // Skipping empty parts turns an empty setting into an empty list rather than a list with one
  // empty domain.
  const QStringList abgelehnt = _db->einstellung(einstellungstabelle::markt_abgelehnt).split(u',', Qt::SkipEmptyParts);
  // Deleting a layout item does not delete its widget, so both are freed. For the closing stretch
  // `widget()` is null, and deleting null does nothing.
  while (QLayoutItem* eintrag = _zeilen->takeAt(0)) {
    delete eintrag->widget();
    delete eintrag;
  }
  _kaesten.clear();

  const QString land = gewaehltes_land();
  const bool mit_katalog = markt_onboarding::LAENDER_MIT_HAENDLERN().contains(land);
  if (!mit_katalog) {
    _hinweis_zeigen(t(u"Für dieses Land sind noch keine Händler vorbereitet. Sie können unten „Eigener Händler …“ nutzen, "
                      u"um selbst welche anzulegen."_s));
    // Without suggestions there is something to accept only once an own retailer was added.
    _annehmen->setEnabled(!_eigene.empty());
  } else {
    _hinweis->hide();
    _annehmen->setEnabled(true);
    for (const Haendler& h : haendler::vorschlag(gewaehlter_bereich(), land)) {
      auto* kasten = new QCheckBox(h.gross ? h.name + u"   ("_s + t(u"Großhandel"_s) + u")"_s : h.name);
      const auto gemerkt = vorher.find(h.domain);
      // A remembered tick decides first. Otherwise a suggestion is unticked only if its domain was
      // declined and no search template is stored for it; a declined domain with a template is
      // ticked.
      kasten->setChecked(gemerkt != vorher.end() ? gemerkt->second
                                                 : !abgelehnt.contains(h.domain) || _db->suchvorlage_holen(h.domain));
      kasten->setToolTip(layouthilfe::tipp(h.hinweis.isEmpty() ? h.domain : h.domain + u"\n"_s + h.hinweis));
      _zeilen->addWidget(kasten);
      _kaesten[h.domain] = kasten;
    }
  }
  // Own retailers are shown ticked and locked, and stay out of `_kaesten` because they are already
  // stored. Bulk ticking and finishing therefore pass them by.
  for (const Eigener& eigen : _eigene) {
    auto* kasten = new QCheckBox(eigen.name + u"   ("_s + t(u"eigener Händler"_s) + u")"_s);
    kasten->setChecked(true);
    kasten->setEnabled(false);
    kasten->setToolTip(layouthilfe::tipp(eigen.domain));
    _zeilen->addWidget(kasten);
  }
  // Takes up spare height so that a short list stays together at the top.
  if (mit_katalog) _zeilen->addStretch(1);
}

void MarktOnboarding::alle_setzen(bool an) {
  for (const auto& [domain, kasten] : _kaesten) kasten->setChecked(an);
}

// Asks for the address, then the name. Cancelling either question or leaving the address empty
// ends the method with nothing stored.
void MarktOnboarding::eigener_haendler() {
  // The example address is joined in between the translated pieces, so it stays the same in every
  // language.
  const QString frage = t(u"Adresse der Suchseite dieses Shops – mit {suche} anstelle des Suchbegriffs."_s) +
                        u"\n\n"_s + t(u"Beispiel: "_s) + u"https://www.beispiel-shop.de/suche?q={suche}"_s +
                        u"\n\n"_s +
                        t(u"Oder einfach die Startseite; das Programm liest die Suche dann selbst aus dem "
                          u"Suchformular."_s);
  const auto antwort = rueckfrage::text_eingeben(this, t(u"Eigener Händler"_s), frage, u"https://"_s);
  if (!antwort) return;
  const QString eingabe = texte::trimmen(*antwort);
  if (eingabe.isEmpty()) return;

  // Only web addresses: the market comparison loads this address in the browser.
  const auto adresse = picker::webadresse(eingabe);
  const QString domain = adresse ? db::domain_von(*adresse) : QString();
  if (domain.isEmpty()) {
    // The http/https message appears only when the input is no web address but a domain can still
    // be read from it; otherwise the address counts as unreadable.
    _hinweis_zeigen(adresse || db::domain_von(eingabe).isEmpty()
                        ? t(u"Diese Adresse konnte ich nicht lesen."_s)
                        : t(u"Nur Adressen mit http:// oder https:// können übernommen werden."_s));
    return;
  }

  const auto name_antwort =
      rueckfrage::text_eingeben(this, t(u"Name"_s), t(u"Wie soll er heißen?"_s), haendler::anzeigename(domain));
  if (!name_antwort) return;
  QString name = texte::trimmen(*name_antwort);
  if (name.isEmpty()) name = domain;

  // Written right away, because `_abschliessen` passes on only domains from `_kaesten`.
  _db->haendler_setzen(domain, name, haendler::eigene_adresse(*_db, domain, *adresse), std::nullopt, true, true);
  // Entering the same domain twice must not produce a second row.
  const bool schon_da =
      std::any_of(_eigene.begin(), _eigene.end(), [&](const Eigener& e) { return e.domain == domain; });
  if (!schon_da) _eigene.push_back({domain, name});
  // Keeping the ticks matters here: a fresh build would tick suggestions again that the user has
  // just unticked.
  liste_bauen(true);
}

// Country and range are handed over on skipping too, then with an empty selection. This happens
// before `accept` or `reject`, so the store is up to date when the caller gets the result.
void MarktOnboarding::_abschliessen(bool annehmen) {
  QStringList gewaehlt;
  if (annehmen)
    for (const auto& [domain, kasten] : _kaesten)
      if (kasten->isChecked()) gewaehlt << domain;
  haendler::onboarding_abschliessen(*_db, gewaehltes_land(), gewaehlter_bereich(), gewaehlt);
  if (annehmen)
    accept();
  else
    reject();
}

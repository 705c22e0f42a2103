// The set-up step bar's widgets, its redraw and its actions.

#include "schrittleiste_rahmen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "sprache.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

// `btn_schritt` gets neither a text nor a connection here; both come from the first
// `schritte_anzeigen` that has a step to show.
Schrittleiste::Schrittleiste(const std::unique_ptr<Datenbank>& datenbank, const Farben& farben_,
                             QComboBox* filter_zustand_, Anbindung anbindung, QWidget* eltern)
    : QFrame(eltern), db(datenbank), farben(farben_), filter_zustand(filter_zustand_),
      _anbindung(std::move(anbindung)) {
  setProperty("rolle", u"statusfeld"_s);
  auto* zeile = new QHBoxLayout(this);
  zeile->setContentsMargins(12, 7, 12, 7);
  zeile->setSpacing(10);
  schritt_text = new QLabel;
  schritt_text->setWordWrap(true);
  schritt_text->setTextFormat(Qt::RichText);
  zeile->addWidget(schritt_text, 1);
  btn_schritt = new QPushButton(QString());
  btn_schritt->setProperty("rolle", u"haupt"_s);
  btn_schritt->setMinimumWidth(200);
  zeile->addWidget(btn_schritt);
  btn_schritt_weg = new QPushButton(t(u"Ausblenden"_s));
  btn_schritt_weg->setToolTip(
      t(u"Blendet die Schrittleiste dauerhaft aus. Zurückholen lässt sie sich über Einstellungen."_s));
  zeile->addWidget(btn_schritt_weg);
  connect(btn_schritt_weg, &QPushButton::clicked, this, _sicher([this] { schrittleiste_ausblenden(); }));
  hide();  // shown by schritte_anzeigen when a step is open
}

schrittleiste::Stand Schrittleiste::_stand_ermitteln() { return schrittleiste::stand_aus(_schrittlage()); }

// The counts are reused as long as both the store object and its mark are unchanged. The pointer
// is compared as well because a replaced store could carry an equal mark. The returned reference
// points into `_schrittvorrat` and holds only until the counts are worked out anew.
const schrittleiste::Lage& Schrittleiste::_schrittlage(const std::vector<Quelle>* alle_quellen) {
  const Verbindung::Stand stand = db->con.stand();
  if (_schrittvorrat && _schrittvorrat->datenbank == db.get() && _schrittvorrat->stand == stand)
    return _schrittvorrat->lage;
  // The sources come from the caller, else from the list's last load, and only then from a fresh
  // read.
  if (!alle_quellen) alle_quellen = _anbindung.listenquellen(stand);
  // Declared outside the block because `alle_quellen` may point to it until the counts are done.
  std::vector<Quelle> gelesen;
  if (!alle_quellen) {
    gelesen = db->alle_artikel();
    alle_quellen = &gelesen;
  }
  schrittleiste::Lage lage = schrittleiste::lage_ermitteln(*db, *alle_quellen);
  // Reading writes nothing, so the mark taken before still holds.
  _schrittvorrat = Schrittvorrat{db.get(), stand, std::move(lage)};
  return _schrittvorrat->lage;
}

void Schrittleiste::schritte_anzeigen() {
  // The open test stands first, since the setting is read through the store.
  if (!_anbindung.datenbank_offen() || !db->einstellung(einstellungstabelle::schrittleiste)) {
    hide();
    return;
  }
  const schrittleiste::Lage& lage = _schrittlage();
  const schrittleiste::Stand stand = schrittleiste::stand_aus(lage);
  // The setting was tested above, so the fixed "1" leaves only the stage to decide.
  if (lage.quellen == 0 || !schrittleiste::sichtbar(stand, u"1"_s)) {
    hide();
    return;
  }
  schritt_text->setText(schrittleiste::text(stand, farben));
  setToolTip(stand.erklaerung);
  schritt_text->setToolTip(stand.erklaerung);
  btn_schritt->setText(stand.knopf);
  // Text and action come from the same `stand`, so the button runs what its label says.
  switch (stand.aktion) {
    case schrittleiste::Aktion::ersten_offenen_oeffnen:
      _schritt_aktion = [this] { _ersten_offenen_oeffnen(); };
      break;
    case schrittleiste::Aktion::alle_abfragen:
      _schritt_aktion = _anbindung.alle_abfragen;
      break;
    case schrittleiste::Aktion::problemfilter:
      _schritt_aktion = [this] { _problemfilter(); };
      break;
    case schrittleiste::Aktion::keine:
      _schritt_aktion = nullptr;
      break;
  }
  // Connected once, at the first step shown; later redraws only exchange `_schritt_aktion`. A
  // connection per redraw would run the action several times for one click.
  if (!_schritt_verbunden) {
    _schritt_verbunden = true;
    connect(btn_schritt, &QPushButton::clicked, this, _sicher([this] {
              // A copy: the action may redraw the bar and so replace the stored one.
              const std::function<void()> aktion = _schritt_aktion;
              if (aktion) aktion();
            }));
  }
  show();
}

void Schrittleiste::schrittleiste_ausblenden() {
  // The stored setting keeps later redraws from bringing the bar back. With the store closed, the
  // bar is hidden for now only.
  if (_anbindung.datenbank_offen()) db->einstellung_setzen(einstellungstabelle::schrittleiste, false);
  hide();
  _anbindung.melden(
      t(u"Schrittleiste ausgeblendet – unter Einstellungen → Erweitert → Oberfläche wieder einschaltbar."_s));
}

void Schrittleiste::_ersten_offenen_oeffnen() {
  // The sources the bar names come first: a source without a usable field, not one whose only
  // open point is its template.
  if (const std::optional<qint64> ohne_feld = _schrittlage().erste_ohne_feld) {
    // The id is a copy taken out of the cached counts, so it stays valid if opening the source
    // leads to a redraw that replaces them.
    _anbindung.artikel_oeffnen(*ohne_feld);
    return;
  }
  // Reached when each source has a usable field, for instance because the last gap was filled
  // after the bar was drawn. The first source whose set-up is still open for another reason is
  // taken then; one without an id is skipped.
  for (const Quelle& quelle : db->alle_artikel()) {
    const std::optional<qint64> id = quelle.ganz(u"id"_s);
    if (id && db->artikel_einrichtung_offen(quelle)) {
      _anbindung.artikel_oeffnen(*id);
      return;
    }
  }
  _anbindung.melden(t(u"Es gibt keinen offenen Artikel mehr."_s));
}

// Only moves the combo box; the list follows through whatever listens to its change.
void Schrittleiste::_problemfilter() {
  if (!filter_zustand) return;
  const int stelle = filter_zustand->findData(u"fehler"_s);
  // `findData` gives -1 when there is no such entry, and setting that index would clear the
  // selection.
  if (stelle >= 0) filter_zustand->setCurrentIndex(stelle);
}

/*
 * Lets the user pick new fields from a list of suggestions and from free text, and hands them back
 * as Feld entries. The constructor builds the boxes and marks fields that already exist by
 * disabling them; the bulk buttons and auswahl rely on that disabled state to leave them alone. A
 * ticked tier price pulls the tier quantity along, but not the other way round. The caller reads
 * the result from auswahl, which works on the widgets' current state and changes nothing.
 */
#include "felderwahl.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "texte.h"
#include "picker_beschriftung.h"
#include "sprache.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// Both must match the stored suggestion names exactly, because _kasten compares without trimming
// or changing case.
const QString STAFFELPREIS = u"Staffelpreis"_s;
const QString STAFFELMENGE = u"Staffelmenge"_s;

// The key for comparing names: stored, shown and typed names all pass through it before they meet
// in a set.
QString schluessel(const QString& name) { return texte::klein(texte::trimmen(name)); }

}  // namespace

FelderWaehlenDialog::FelderWaehlenDialog(QWidget* parent, const QStringList& vorhanden,
                                         Beschriftungsfabrik beschriftung)
    : QDialog(parent) {
  // An empty factory falls back to the picker's own labels, so the calls below need no check.
  if (!beschriftung) beschriftung = [](const QString& text, const QString& rolle) {
    return picker::beschriftung(text, rolle);
  };
  // A field counts as there under its stored name and under the name shown for it.
  for (const QString& name : vorhanden) {
    _vorhanden.insert(schluessel(name));
    _vorhanden.insert(schluessel(sprache::feldname(name)));
  }

  setWindowTitle(t(u"Felder hinzufügen"_s));
  setMinimumWidth(520);

  auto* aussen = new QVBoxLayout(this);
  aussen->addWidget(beschriftung(t(u"Felder hinzufügen"_s), u"ueberschrift"_s));
  aussen->addWidget(beschriftung(
      t(u"Alles auswählen, was von der Seite gelesen werden soll. Bereits vorhandene Felder sind ausgegraut."_s),
      u"hinweis"_s));

  auto* gruppe = new QGroupBox(t(u"Vorschläge"_s));
  auto* raster = new QGridLayout(gruppe);
  raster->setColumnStretch(0, 1);
  raster->setColumnStretch(1, 1);
  const std::vector<std::pair<QString, bool>>& vorschlaege = db::FELD_VORSCHLAEGE();
  for (std::size_t i = 0; i < vorschlaege.size(); ++i) {
    const auto& [name, ist_preis] = vorschlaege[i];
    auto* kasten = new QCheckBox(sprache::feldname(name));
    kasten->setObjectName(u"vorschlag_"_s + name);
    // An existing field is shown ticked but disabled. The tick is only for display, since auswahl
    // takes enabled boxes alone.
    if (_vorhanden.contains(schluessel(name))) {
      kasten->setChecked(true);
      kasten->setEnabled(false);
      kasten->setToolTip(t(u"Dieses Feld ist bereits angelegt. Entfernen lässt es sich in der Feldliste über „Feld entfernen“."_s));
    } else {
      // Among the new suggestions only the price starts ticked.
      kasten->setChecked(name == u"Preis"_s);
    }
    // Fills two columns row by row: index 5 lands in row 2, column 1.
    raster->addWidget(kasten, static_cast<int>(i / 2), static_cast<int>(i % 2));
    // The stored name is kept beside the box, so auswahl returns it and not the translated label.
    _vorschlaege.push_back({name, ist_preis, kasten});
  }
  aussen->addWidget(gruppe);

  auto* alle = new QPushButton(t(u"Alle auswählen"_s));
  alle->setObjectName(u"alle_auswaehlen"_s);
  auto* preise = new QPushButton(t(u"Nur Preisfelder"_s));
  preise->setObjectName(u"nur_preisfelder"_s);
  auto* keine = new QPushButton(t(u"Auswahl aufheben"_s));
  keine->setObjectName(u"auswahl_aufheben"_s);
  aussen->addWidget(theme::knopfzeile(alle, preise, keine));

  auto* eigene_gruppe = new QGroupBox(t(u"Eigene Felder"_s));
  auto* eigene_layout = new QVBoxLayout(eigene_gruppe);
  _eigene = new QLineEdit;
  _eigene->setObjectName(u"eigene_felder"_s);
  _eigene->setPlaceholderText(t(u"z. B. Mindestbestellmenge, Lieferzeit"_s));
  eigene_layout->addWidget(_eigene);
  eigene_layout->addWidget(beschriftung(
      t(u"Mehrere Namen mit Komma trennen. Diese Felder werden als Text gelesen; der Haken „als Preis lesen“ lässt sich später in der Liste setzen."_s),
      u"hinweis"_s));
  aussen->addWidget(eigene_gruppe);

  auto* status = new QFrame;
  status->setProperty("rolle", u"statusfeld"_s);
  auto* status_layout = new QVBoxLayout(status);
  status_layout->addWidget(beschriftung(
      t(u"Nach dem Hinzufügen lassen sich alle Felder mit einem Druck auf „{knopf}“ auf einmal zuordnen."_s)
          .replace(u"{knopf}"_s, t(u"Felder automatisch erkennen"_s)),  // the editor's button
      u"hinweis"_s));
  aussen->addWidget(status);

  auto* knoepfe = new QDialogButtonBox;
  QPushButton* hinzufuegen = knoepfe->addButton(t(u"Hinzufügen"_s), QDialogButtonBox::AcceptRole);
  hinzufuegen->setObjectName(u"hinzufuegen"_s);
  hinzufuegen->setProperty("rolle", u"haupt"_s);
  hinzufuegen->setDefault(true);
  QPushButton* abbrechen = knoepfe->addButton(t(u"Abbrechen"_s), QDialogButtonBox::RejectRole);
  abbrechen->setObjectName(u"abbrechen"_s);
  aussen->addWidget(knoepfe);
  theme::beschriftung_sichern(alle, preise, keine, hinzufuegen, abbrechen);

  connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(alle, &QPushButton::clicked, this, [this] {
    _alle_setzen(true);
    _staffel_koppeln();
  });
  connect(preise, &QPushButton::clicked, this, [this] {
    // The coupling has to follow the loop. Ticking the tier price already fires toggled, but a
    // later step of the loop can untick the quantity again when it is not a price field.
    _nur_preisfelder();
    _staffel_koppeln();
  });
  // Clearing never re-ticks the quantity: a tier price that already exists is no reason to
  // keep a box ticked that the user just asked to clear.
  connect(keine, &QPushButton::clicked, this, [this] { _alle_setzen(false); });
  // toggled fires only on a real change. Unticking the price leaves the quantity as it is, so the
  // user's own choice survives.
  if (QCheckBox* staffelpreis = _kasten(STAFFELPREIS))
    connect(staffelpreis, &QCheckBox::toggled, this, [this](bool an) {
      if (an) _staffel_koppeln();
    });
  // Boxes ticked while the list was built had no connection yet. This call covers a tier price
  // that already exists: its quantity is then preselected if it is still missing.
  _staffel_koppeln();
}

QCheckBox* FelderWaehlenDialog::_kasten(const QString& name) const {
  for (const Vorschlag& v : _vorschlaege)
    if (v.name == name) return v.kasten;
  return nullptr;
}

void FelderWaehlenDialog::_staffel_koppeln() {
  QCheckBox* preis = _kasten(STAFFELPREIS);
  QCheckBox* menge = _kasten(STAFFELMENGE);
  // Either box may be missing from the suggestions, hence the null checks. The price counts even
  // when disabled, while a disabled quantity already exists and is not touched.
  if (preis && menge && preis->isChecked() && menge->isEnabled()) menge->setChecked(true);
}

void FelderWaehlenDialog::_alle_setzen(bool an) {
  // Disabled boxes are skipped, so existing fields stay ticked when the selection is cleared.
  for (const Vorschlag& v : _vorschlaege)
    if (v.kasten->isEnabled()) v.kasten->setChecked(an);
}

void FelderWaehlenDialog::_nur_preisfelder() {
  for (const Vorschlag& v : _vorschlaege)
    if (v.kasten->isEnabled()) v.kasten->setChecked(v.ist_preis);
}

std::vector<Feld> FelderWaehlenDialog::auswahl() const {
  std::vector<Feld> neu;
  // Starts with the existing names and grows with each field taken, under its stored and its shown
  // name. A field typed twice, or typed and also ticked above, is therefore returned once.
  std::set<QString> vergeben = _vorhanden;
  const auto aufnehmen = [&](const QString& name, bool ist_preis) {
    Feld feld;
    feld.name = name;
    feld.ist_preis = ist_preis;
    neu.push_back(std::move(feld));
    vergeben.insert(schluessel(name));
    vergeben.insert(schluessel(sprache::feldname(name)));
  };
  // Suggestions come first, in their listed order and with their own price flag; typed names
  // follow as text fields.
  for (const Vorschlag& v : _vorschlaege)
    if (v.kasten->isEnabled() && v.kasten->isChecked()) aufnehmen(v.name, v.ist_preis);
  // Empty parts are dropped. If Preis exists and Lieferzeit does not, "Lieferzeit,, Lieferzeit
  // ,Preis" adds a single Lieferzeit: the second is already taken, and Preis was in the set from
  // the start.
  for (const QString& teil : _eigene->text().split(u','))
    if (const QString name = texte::trimmen(teil); !name.isEmpty() && !vergeben.contains(schluessel(name)))
      aufnehmen(name, false);
  return neu;
}


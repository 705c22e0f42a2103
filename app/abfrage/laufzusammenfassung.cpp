/*
 * Builds the strip of result chips and refills it from a run's tally. The constructor makes one
 * chip per group and wires its click to the window's callbacks; anzeigen later puts the id sets
 * under the same keys, passes them to the window and writes their sizes on the chips. The group
 * keys tie chips, sets and filter together, so a new group needs its key both in the group list
 * and in anzeigen. The groups hold source ids, and one source may be in several of them, so the
 * counts need not add up.
 */
#include "laufzusammenfassung.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "db.h"
#include "laufbuch.h"
#include "sprache.h"
#include "texte.h"
#include "theme.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

bool ist_bildfeld(const Zeile& feld) { return db::ist_produktbild_feld(Feld::aus_zeile(feld)); }

QString spalte(const Zeile& zeile, const QString& name) { return zeile.hat(name) ? zeile.text(name) : QString(); }

// The run's sources that have a product-image field but no image in any of them.
std::set<qint64> ohne_bild(Datenbank& datenbank, const std::set<qint64>& ids) {
  // One filled image field is enough to keep a source out: with two image fields and one value it
  // is not reported. A source without any image field is not reported either.
  std::set<qint64> ergebnis;
  for (qint64 id : ids) {
    bool hat_bildfeld = false;
    bool hat_bild = false;
    for (const Zeile& feld : datenbank.felder(id)) {
      if (!ist_bildfeld(feld)) continue;
      hat_bildfeld = true;
      if (!texte::ist_leer(spalte(feld, u"letzter_wert"_s))) hat_bild = true;
    }
    if (hat_bildfeld && !hat_bild) ergebnis.insert(id);
  }
  return ergebnis;
}

}  // namespace

const std::vector<std::pair<QString, QString>>& laufzusammenfassung::ERGEBNISGRUPPEN() {
  // Built on the first call and kept, so the labels stay in the language that was set at that
  // moment.
  static const std::vector<std::pair<QString, QString>> gruppen = {
      {u"alle"_s, t(u"Geprüft"_s)},
      {u"erfolgreich"_s, t(u"Erfolgreich"_s)},
      {u"geaendert"_s, t(u"Preis/Wert geändert"_s)},
      {u"auffaellig"_s, t(u"Auffällig"_s)},
      {u"probleme"_s, t(u"Mit Problemen"_s)},
      {u"bild_fehlt"_s, t(u"Bild fehlt"_s)},
  };
  return gruppen;
}

Laufzusammenfassung::Laufzusammenfassung(const std::unique_ptr<Datenbank>& datenbank, Anbindung anbindung,
                                         QWidget* eltern)
    : QFrame(eltern), db(datenbank), _anbindung(std::move(anbindung)) {
  setProperty("rolle", u"statusfeld"_s);
  auto* zeile = new QHBoxLayout(this);
  zeile->setContentsMargins(12, 7, 8, 7);
  zeile->setSpacing(8);
  laufzusammenfassung_titel = new QLabel(t(u"Letzte Abfrage"_s));
  laufzusammenfassung_titel->setProperty("rolle", u"kartentitel"_s);
  zeile->addWidget(laufzusammenfassung_titel);
  laufzusammenfassung_chips = new Flussbereich(nullptr, 0, 6);
  for (const auto& [schluessel, name] : laufzusammenfassung::ERGEBNISGRUPPEN()) {
    auto* chip = new QPushButton(name);
    chip->setProperty("rolle", u"filterchip"_s);
    laufzusammenfassung_chips->addWidget(chip);
    laufzusammenfassung_knopfe[schluessel] = chip;
    // The key is copied into the slot, as the loop's binding is gone by the time of a click.
    connect(chip, &QPushButton::clicked, this, [this, schluessel = schluessel] {
      // The inner lambda captures by reference, so abfangen has to run it before returning and
      // must not keep it for later.
      _anbindung.abfangen([&] { _anbindung.lauf_filter_setzen(schluessel); });
    });
  }
  zeile->addWidget(laufzusammenfassung_chips, 1);
  btn_laufzusammenfassung_weg = new QPushButton(QString::fromUtf8("×"));
  btn_laufzusammenfassung_weg->setFixedSize(30, 30);
  btn_laufzusammenfassung_weg->setToolTip(t(u"Zusammenfassung ausblenden"_s));
  zeile->addWidget(btn_laufzusammenfassung_weg);
  // Only hides the strip; the window's groups and filter are not touched, and the next run with
  // results shows it again.
  connect(btn_laufzusammenfassung_weg, &QPushButton::clicked, this, [this] { hide(); });
  hide();
}

void Laufzusammenfassung::anzeigen(const Laufbuch& buch) {
  // Returns before gruppen_setzen, so a run without results hands no groups to the window.
  if (buch.bearbeitet_ids.empty()) {
    hide();
    return;
  }
  // A closed store leaves the image group empty rather than failing the run's end.
  const std::set<qint64> bild_fehlt = _anbindung.datenbank_offen() ? ohne_bild(*db, buch.bearbeitet_ids)
                                                                   : std::set<qint64>{};
  const Gruppen gruppen = {
      {u"alle"_s, buch.bearbeitet_ids},     {u"erfolgreich"_s, buch.erfolgreich_ids},
      {u"geaendert"_s, buch.geaendert_ids}, {u"auffaellig"_s, buch.auffaellig_ids},
      {u"probleme"_s, buch.problem_ids},    {u"bild_fehlt"_s, bild_fehlt},
  };
  // The window gets the groups before the chips are enabled, so a click finds the sets that its
  // count came from.
  _anbindung.gruppen_setzen(gruppen);
  for (const auto& [schluessel, name] : laufzusammenfassung::ERGEBNISGRUPPEN()) {
    const auto chip = laufzusammenfassung_knopfe.find(schluessel);
    if (chip == laufzusammenfassung_knopfe.end() || !chip->second) continue;
    const auto gruppe = gruppen.find(schluessel);
    // A key missing from the groups counts as 0, which also disables its chip below.
    const qsizetype anzahl = gruppe == gruppen.end() ? 0 : qsizetype(gruppe->second.size());
    chip->second->setText(name + u"  "_s + QString::number(anzahl));
    chip->second->setEnabled(anzahl > 0);
    chip->second->setToolTip(t(u"Nur diese Quellen aus der letzten Abfrage anzeigen"_s));
  }
  laufzusammenfassung_titel->setText(t(u"Letzte Abfrage"_s));
  show();
}

QString Laufzusammenfassung::chip_text(const QString& schluessel) const {
  const auto chip = laufzusammenfassung_knopfe.find(schluessel);
  return chip != laufzusammenfassung_knopfe.end() && chip->second ? chip->second->text() : QString();
}

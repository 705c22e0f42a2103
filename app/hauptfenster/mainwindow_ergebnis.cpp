// The source results of a query run: the run's acceptance rule judges and stores them and
// counts them in the run's bookkeeping; the window fetches the preview of a new product image
// and stops the run when the store's disk is full.

#include "mainwindow.h"

#include <algorithm>

#include "bilder.h"
#include "db.h"
#include "detailspalte.h"
#include "ergebnisuebernahme.h"
#include "runner.h"

using namespace Qt::StringLiterals;

void Hauptfenster::_preisbeleg_merken(qint64 artikel_id, const Preisbeleg& beleg) {
  _laufbuch.preisbelege_offen.insert_or_assign(artikel_id, beleg);
}

void Hauptfenster::_ergebnis(qint64 artikel_id, const std::vector<Feldergebnis>& ergebnisse,
                             const std::optional<Zusatzeintrag>& zusatz) {
  _laufbuch.bearbeitet_ids.insert(artikel_id);
  std::optional<Preisbeleg> beleg;
  if (const auto it = _laufbuch.preisbelege_offen.find(artikel_id); it != _laufbuch.preisbelege_offen.end()) {
    beleg = std::move(it->second);
    _laufbuch.preisbelege_offen.erase(it);
  }
  if (!_datenbank_offen()) return;

  const ergebnisuebernahme::Uebernahme uebernahme =
      ergebnisuebernahme::uebernehmen(*db, _laufbuch, artikel_id, ergebnisse, zusatz, beleg);
  if (!uebernahme.neues_bild.isEmpty()) _vorschau_anfordern(artikel_id, uebernahme.neues_bild);
  // The run checks after this signal whether it was stopped; its end runs from here.
  if (uebernahme.datentraeger_voll && lauf) lauf->abbrechen();
}

void Hauptfenster::_bild_uebernehmen(qint64 artikel_id, const QString& adresse) {
  if (!_datenbank_offen()) return;
  if (const std::optional<QString> neu = ergebnisuebernahme::bild_uebernehmen(*db, artikel_id, adresse))
    _vorschau_anfordern(artikel_id, *neu);
}

void Hauptfenster::_vorschau_anfordern(qint64 artikel_id, const QString& adresse) {
  // The preview is a matter of looks and may take seconds: the run goes on without it, and
  // a failed download changes nothing.
  if (bilder::vorhanden(adresse)) return;
  if (!_bildabholung) {
    _bildabholung = new Bildabholung(this);
    connect(_bildabholung, &Bildabholung::angekommen, this, &Hauptfenster::_bild_angekommen);
  }
  _bildabholung->anfordern(adresse, artikel_id);
}

void Hauptfenster::_bild_angekommen(const QString& adresse, const QByteArray& vorschau,
                                    const QList<qint64>& artikel_ids) {
  if (vorschau.isEmpty() || !_datenbank_offen()) return;
  try {
    const bool gewollt = std::any_of(artikel_ids.begin(), artikel_ids.end(), [&](qint64 id) {
      const std::optional<Quelle> quelle = db->artikel(id);
      return quelle && Datenbank::_wert(*quelle, u"bild_url"_s).text() == adresse;
    });
    if (!gewollt) return;
  } catch (const std::exception&) {
    return;  // a store that cannot be asked wants nothing
  }
  const std::optional<QString> pfad = bilder::ablegen(adresse, vorschau);
  // The details pane may be waiting for just this picture.
  if (pfad && detailbereich->_bild_gewuenscht == adresse) {
    detailbereich->_bild_gewuenscht.clear();
    detailbereich->_bild_setzen(*pfad);
  }
}

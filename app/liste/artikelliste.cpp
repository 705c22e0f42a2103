#include "artikelliste.h"

#include "db.h"
#include "listenmodell.h"

#include <utility>

#include <QComboBox>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

QTimer* einmalig(QObject* eltern, const QString& name, int ms) {
  auto* takt = new QTimer(eltern);
  takt->setObjectName(name);
  takt->setSingleShot(true);
  takt->setInterval(ms);
  return takt;
}

}  // namespace

Artikelliste::Artikelliste(const std::unique_ptr<Datenbank>& datenbank, const Farben& farben, QWidget* fenster,
                           Anbindung anbindung)
    : QObject(fenster), _db(datenbank), _farben(farben), _fenster(fenster), _anbindung(std::move(anbindung)) {
  _spaltentakt = einmalig(this, u"_spaltentakt"_s, 400);
  _zoom_speichertakt = einmalig(this, u"_zoom_speichertakt"_s, 300);
}

QString Artikelliste::_ansicht() const {
  if (!ansichtswahl) return u"gruppe"_s;
  const QString wert = ansichtswahl->currentData().toString();
  return wert.isEmpty() ? u"gruppe"_s : wert;
}

const std::vector<Zeile>* Artikelliste::gelesene_quellen(const Verbindung::Stand& stand) const {
  return _listenvorrat && _listenvorrat->gilt_fuer(_db.get(), stand) ? _listenvorrat->quellen.get() : nullptr;
}

Listenvorrat& Artikelliste::_listenvorrat_holen() {
  if (!_listenvorrat) _listenvorrat = std::make_shared<Listenvorrat>();
  Listenvorrat& vorrat = *_listenvorrat;
  const Verbindung::Stand stand = _db->con.stand();
  if (!vorrat.gilt_fuer(_db.get(), stand)) vorrat.lesen(*_db, stand);
  if (!_listenvorrat_uhr) {
    _listenvorrat_uhr = new QTimer(this);
    _listenvorrat_uhr->setSingleShot(true);
    _listenvorrat_uhr->setInterval(60'000);
    connect(_listenvorrat_uhr, &QTimer::timeout, this, [this] {
      if (_listenvorrat) _listenvorrat->loslassen();
    });
  }
  _listenvorrat_uhr->start();
  return vorrat;
}

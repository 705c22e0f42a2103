#include "artikelliste.h"

#include "db.h"
#include "listenmodell.h"

#include <utility>

#include <QComboBox>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

Artikelliste::Artikelliste(const std::unique_ptr<Datenbank>& datenbank, const Farben& farben, QWidget* fenster,
                           Anbindung anbindung)
    : QObject(fenster), _db(datenbank), _farben(farben), _fenster(fenster), _anbindung(std::move(anbindung)) {}

void Artikelliste::filterleiste_setzen(const Filterleiste& leiste) { _leiste = leiste; }

void Artikelliste::tabelle_setzen(QTableWidget* tabelle) { _tabelle = tabelle; }

QString Artikelliste::_ansicht() const {
  if (!_leiste.ansichtswahl) return u"gruppe"_s;
  const QString wert = _leiste.ansichtswahl->currentData().toString();
  return wert.isEmpty() ? u"gruppe"_s : wert;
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

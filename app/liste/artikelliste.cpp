#include "artikelliste.h"

#include <utility>

#include <QComboBox>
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

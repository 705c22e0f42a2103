#include "artikelliste.h"

#include <utility>

#include <QWidget>

Artikelliste::Artikelliste(const std::unique_ptr<Datenbank>& datenbank, QWidget* fenster, Anbindung anbindung)
    : QObject(fenster), _db(datenbank), _fenster(fenster), _anbindung(std::move(anbindung)) {}

void Artikelliste::filterleiste_setzen(const Filterleiste& leiste) { _leiste = leiste; }

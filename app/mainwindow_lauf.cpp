// Query runs and the schedule. The run itself and the schedule come with their own work; the
// entry points and the run's end for a silent start are here already (the ribbon lock is the ribbon's).

#include "mainwindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "db.h"
#include "runner.h"
#include "sprache.h"

using namespace Qt::StringLiterals;
using sprache::t;

void Hauptfenster::abfragen(bool alle, bool automatisch, const std::optional<std::vector<qint64>>& ids, bool schnell) {
  if (lauf || !_datenbank_offen()) return;
  std::vector<Quelle> quellen;
  if (ids) {
    for (qint64 id : *ids)
      if (auto zeile = db->artikel(id)) quellen.push_back(*zeile);
  } else if (alle) {
    quellen = db->alle_artikel();
  } else {
    for (qint64 id : _markierte_ids())
      if (auto zeile = db->artikel(id)) quellen.push_back(*zeile);
  }
  if (quellen.empty()) {
    meldung->setText(t(u"Keine Artikel zum Abfragen – bitte erst auswählen."_s));
    return;
  }
  // The run module builds the work items and starts the run; until it exists nothing starts.
  (void)automatisch;
  (void)schnell;
}

void Hauptfenster::abfrage_abbrechen() {
  if (!lauf) return;
  lauf->abbrechen();
  meldung->setText(t(u"Abfrage abgebrochen."_s));
}

void Hauptfenster::_lauf_beendet() {
  lauf = nullptr;
  _knoepfe_sperren(false);
  if (balken) balken->hide();
  if (_datenbank_offen()) {
    _filterlisten_fuellen();
    tabelle_laden();
    detail_anzeigen();
  }
  _laufzusammenfassung_anzeigen();
  if (lauf_fertig_beenden && !_mailbericht_starten())
    QTimer::singleShot(1500, QCoreApplication::instance(), &QCoreApplication::quit);
}

void Hauptfenster::_laufzusammenfassung_anzeigen() {}

void Hauptfenster::zeitplan_anzeigen() {
  if (!zeitplananzeige || !_datenbank_offen()) return;
  // The schedule's own wording comes with the schedule; switched off it reads the same.
  if (db->einstellung(u"zeitplan_aktiv"_s, u"0"_s) != u"1"_s) zeitplananzeige->setText(t(u"Automatik aus"_s));
}

void Hauptfenster::_zeitplan_pruefen() {}

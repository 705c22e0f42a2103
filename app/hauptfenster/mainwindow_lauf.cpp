// Query runs and the schedule: starting a run over the store's sources, its progress, its end
// with the summary of this run's sources and the run-end services, the abort, and the
// schedule's header display and minute check. The run's tally and time estimate are kept in
// the window's Laufbuch.

#include "mainwindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "bilder.h"
#include "dateischreiber.h"
#include "db.h"
#include "plattform.h"
#include "rueckfrage.h"
#include "texte.h"
#include "zahltext.h"
#include "laufbuch.h"
#include "laufzusammenfassung.h"
#include "layouthilfe.h"
#include "programm.h"
#include "runner.h"
#include "sprache.h"
#include "zeitplan.h"

using namespace Qt::StringLiterals;
using sprache::t;

namespace {

// How many entries the warning about conspicuous prices lists by name.
constexpr int PRUEFLISTE_ZEILEN = 12;

bool ist_preisfeld(const Zeile& feld) { return feld.hat(u"ist_preis"_s) && feld.ganz(u"ist_preis"_s).value_or(0) != 0; }

bool ist_bildfeld(const Zeile& feld) { return db::ist_produktbild_feld(Feld::aus_zeile(feld)); }

QString spalte(const Zeile& zeile, const QString& name) { return zeile.hat(name) ? zeile.text(name) : QString(); }

QString zahl(qint64 n) { return QString::number(n); }

// What the run end says about an automatic export that failed, "1 Datei nicht gespeichert: …",
// with the reason when all failed files share it; empty when nothing failed.
QString nicht_gespeichert_text(const Hauptfenster::Ablagebericht& bericht) {
  if (!bericht.ordnerfehler.isEmpty()) return t(u"Export fehlgeschlagen – "_s) + bericht.ordnerfehler;
  const auto& fehlgeschlagen = bericht.fehlgeschlagen;
  if (fehlgeschlagen.empty()) return {};
  const qint64 n = qint64(fehlgeschlagen.size());
  QString text = n == 1 ? t(u"1 Datei nicht gespeichert"_s)
                        : t(u"{n} Dateien nicht gespeichert"_s).replace(u"{n}"_s, zahl(n));
  const QString& grund = fehlgeschlagen.front().second;
  const bool einer = std::all_of(fehlgeschlagen.begin(), fehlgeschlagen.end(),
                                 [&grund](const auto& eintrag) { return eintrag.second == grund; });
  if (!einer || texte::ist_leer(grund)) return text + u'.';
  text += u": "_s + grund;
  return text.endsWith(u'.') ? text : text + u'.';
}

}  // namespace

// ---- starting a run --------------------------------------------------------------------------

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

  int uebersprungen = 0;
  int bilder_ausgelassen = 0;
  std::vector<Posten> posten;
  std::vector<qint64> posten_ids;
  std::set<QString> artikel;  // own numbers, as the list counts articles
  posten.reserve(quellen.size());
  for (const Quelle& quelle : quellen) {
    std::vector<Zeile> felder = db->felder(quelle.ganz(u"id"_s).value_or(0));
    if (schnell) {
      std::vector<Zeile> preisfelder;
      for (const Zeile& feld : felder) {
        if (ist_bildfeld(feld) && texte::ist_leer(spalte(feld, u"letzter_wert"_s))) ++bilder_ausgelassen;
        if (ist_preisfeld(feld)) preisfelder.push_back(feld);
      }
      if (preisfelder.empty()) {
        ++uebersprungen;
        continue;
      }
      felder = std::move(preisfelder);
    }
    posten_ids.push_back(quelle.ganz(u"id"_s).value_or(0));
    artikel.insert(texte::klein(texte::trimmen(spalte(quelle, u"eigene_nummer"_s))));
    posten.push_back(Posten{quelle, std::move(felder), Datenbank::profil_von(quelle)});
  }
  if (posten.empty()) {
    meldung->setText(schnell ? t(u"Schnellmodus nicht gestartet – in der Auswahl ist kein Preisfeld eingerichtet."_s)
                             : t(u"Keine Artikel zum Abfragen."_s));
    return;
  }
  const int anzahl = int(posten.size());

  _knoepfe_sperren(true);
  if (balken) {
    balken->setRange(0, anzahl);
    balken->setValue(0);
    balken->setToolTip(schnell ? t(u"Schnellmodus: nur Preisfelder, mit kurzem Nachladen"_s)
                               : t(u"Vollständige Preisabfrage mit allen eingerichteten Feldern"_s));
    balken->show();
  }

  const int warte_ms = db->einstellung(einstellungstabelle::warte_ms);
  const int timeout_s = db->einstellung(einstellungstabelle::timeout_s);
  const int pause_ms = db->einstellung(einstellungstabelle::pause_ms);
  const int nachfassen_ms = db->einstellung(einstellungstabelle::nachfassen_ms);
  Abfragelauf* neu = nullptr;
  if (schnell) {
    neu = new Abfragelauf(std::move(posten), std::min(warte_ms, 2000), std::min(timeout_s, 20), 80,
                          std::min(nachfassen_ms, 2500), this, u"aus"_s, 5.0, true);
  } else {
    const double schwelle = db->einstellung(einstellungstabelle::preisbeleg_schwelle);
    neu = new Abfragelauf(std::move(posten), warte_ms, timeout_s, pause_ms, nachfassen_ms, this,
                          db->einstellung(einstellungstabelle::preisbeleg_modus), schwelle, false);
  }
  lauf = neu;

  _laufbuch = Laufbuch{};
  _laufbuch.automatisch = automatisch;
  _laufbuch.schnell = schnell;
  _laufbuch.schnell_uebersprungen = uebersprungen;
  _laufbuch.schnell_bilder_ausgelassen = bilder_ausgelassen;
  _laufbuch.restzeit = Restzeitschaetzung(laufbuch::monoton_s());

  _laufbuch.schritt = _schritt_merken(laufbuch::schritt_text(schnell, anzahl, qint64(artikel.size())), posten_ids);
  _letzter_laufschritt = _laufbuch.schritt;

  connect(neu, &Abfragelauf::fortschritt, this,
          _sicher([this](int erledigt, int gesamt, const QString& text) { _fortschritt(erledigt, gesamt, text); }));
  connect(neu, &Abfragelauf::beleg, this,
          _sicher([this](qint64 id, const Preisbeleg& beleg) { _preisbeleg_merken(id, beleg); }));
  connect(neu, &Abfragelauf::ergebnis, this,
          _sicher([this](qint64 id, const std::vector<Feldergebnis>& ergebnisse,
                         const std::optional<Zusatzeintrag>& zusatz) { _ergebnis(id, ergebnisse, zusatz); }));
  connect(neu, &Abfragelauf::fertig, this, [this] {
    // A silent run ends also when its end handling fails.
    if (!_abfangen([this] { _lauf_beendet(); }) && lauf_fertig_beenden)
      QTimer::singleShot(1500, QCoreApplication::instance(), &QCoreApplication::quit);
  });
  _liste_im_lauf_auffrischen(*neu);
  if (_lauf_vorbereiten) _lauf_vorbereiten(*neu);
  neu->starten();
}

void Hauptfenster::_liste_im_lauf_auffrischen(Abfragelauf& neu) {
  // Each result is in the store once its handler has run: the list follows, at most once per
  // interval, so that a long run shows its prices while it goes on.
  if (!_lauf_liste_takt) {
    _lauf_liste_takt = new QTimer(this);
    _lauf_liste_takt->setObjectName(u"_lauf_liste_takt"_s);
    _lauf_liste_takt->setSingleShot(true);
    connect(_lauf_liste_takt, &QTimer::timeout, this, _sicher([this] {
              // A hidden window (a silent or scheduled run) is reloaded at the run's end.
              if (lauf && _datenbank_offen() && isVisible()) tabelle_laden();
            }));
  }
  _lauf_liste_takt->setInterval(_lauf_liste_ms);
  connect(&neu, &Abfragelauf::ergebnis, _lauf_liste_takt, [takt = QPointer<QTimer>(_lauf_liste_takt)] {
    if (takt && !takt->isActive()) takt->start();
  });
}

void Hauptfenster::abfrage_abbrechen() {
  if (!lauf) return;
  // The run's `fertig` comes inside this call, so the whole run end has run when it returns.
  const QPointer<Abfragelauf> laufend = lauf;
  laufend->abbrechen();
  meldung->setText(t(u"Abfrage abgebrochen."_s));
}

// ---- progress ----------------------------------------------------------------------------------

void Hauptfenster::_fortschritt(int erledigt, int gesamt, const QString& text) {
  _fortschritt_um(erledigt, gesamt, text, laufbuch::monoton_s());
}

void Hauptfenster::_fortschritt_um(int erledigt, int gesamt, const QString& text, double jetzt_s) {
  const Fortschrittsanzeige anzeige =
      _laufbuch.fortschritt(erledigt, gesamt, text, lauf ? &lauf->posten() : nullptr, jetzt_s);
  if (balken) {
    balken->setValue(erledigt);
    balken->setToolTip(anzeige.tipp);
  }
  if (meldung) meldung->setText(anzeige.text);
}

// ---- the run's end -----------------------------------------------------------------------------

void Hauptfenster::_lauf_beendet() {
  // Released later, never here: this slot runs inside the run's own signal.
  if (Abfragelauf* beendet = lauf.data()) {
    _laufbuch.nachgefasst = beendet->nachgefasst();
    _laufbuch.beschleunigt = beendet->beschleunigt();
    lauf = nullptr;
    beendet->deleteLater();
  }
  _profilstand_verwerfen();

  if (balken) balken->hide();
  _knoepfe_sperren(false);

  const bool offen = _datenbank_offen();
  if (offen && _laufbuch.automatisch) {
    // On a full disk the stamp cannot be written either; the run end goes on all the same.
    try {
      zeitplan::lauf_vermerken(*db);
    } catch (const DbFehler& fehler) {
      db->con.rollback();
      if (!fehler.voll()) throw;
      _laufbuch.datentraeger_voll = true;
    }
  }

  _schritt_abschliessen(_laufbuch.schritt);
  _laufbuch.schritt.reset();

  if (offen) {
    _filterlisten_fuellen();
    tabelle_laden();
    detail_anzeigen();
    zeitplan_anzeigen();
    schritte_anzeigen();
    _laufzusammenfassung_anzeigen();
  }

  // This run's sources only: the store also holds problems and changes of earlier runs. Changes
  // are counted by article (own number), as the list counts them; a source that is gone
  // meanwhile counts on its own.
  std::set<QString> geaenderte_artikel;
  for (qint64 id : _laufbuch.geaendert_ids) {
    const std::optional<Quelle> quelle = offen ? db->artikel(id) : std::nullopt;
    geaenderte_artikel.insert(quelle ? texte::klein(texte::trimmen(spalte(*quelle, u"eigene_nummer"_s)))
                                     : u"#"_s + zahl(id));
  }
  const qint64 geaendert = qint64(geaenderte_artikel.size());
  const QString geaendert_text = laufbuch::geaendert_text(geaendert);

  QStringList teile = _laufbuch.meldungsteile(geaendert);

  // The run-end services work from the store's state; a closed store has nothing to give.
  bool mail = false;
  QString nachsatz;
  if (offen) {
    _bericht_melden();
    const Ablagebericht ablage_bericht = _automatisch_ablegen();
    nachsatz = nicht_gespeichert_text(ablage_bericht);
    const qsizetype dateien = ablage_bericht.geschrieben.size();
    if (dateien == 1)
      teile << t(u"1 Datei abgelegt"_s);
    else if (dateien > 1)
      teile << t(u"{n} Dateien abgelegt"_s).replace(u"{n}"_s, zahl(dateien));
    mail = _mailbericht_starten();
    if (mail) teile << t(u"E-Mail-Bericht wird versendet"_s);
    if (_automatische_sicherung_pruefen()) teile << t(u"lokale Sicherung erstellt"_s);
  }

  QString text;
  if (_laufbuch.datentraeger_voll) {
    text = t(u"Abfrage gestoppt: {grund} Die Ergebnisse bis dahin sind gespeichert."_s)
               .replace(u"{grund}"_s, t(dateischreiber::voll_text()));
    if (!teile.isEmpty()) text += u" "_s + teile.join(u", "_s) + u'.';
  } else {
    text = teile.isEmpty() ? t(u"Abfrage abgeschlossen – keine Änderungen."_s)
                           : t(u"Abfrage fertig – "_s) + teile.join(u", "_s);
  }
  if (!nachsatz.isEmpty()) text += (text.endsWith(u'.') ? u" "_s : u". "_s) + nachsatz;
  if (meldung) meldung->setText(text);
  if (still) mainwindow::ausgeben(text);
  if (_laufbuch.datentraeger_voll && !still)
    rueckfrage::kritisch(this, t(u"Abfrage gestoppt"_s),
                         t(dateischreiber::voll_text()) + u"\n\n"_s +
                             t(u"Die Ergebnisse bis dahin sind gespeichert. Bitte schaffen Sie Platz auf dem "
                               u"Datenträger und starten Sie die Abfrage dann erneut."_s));

  if (geaendert > 0 && ablage && !isVisible())
    ablage->meldung_zeigen(QString::fromUtf8(programm::PROGRAMM), geaendert_text, QSystemTrayIcon::Information, 8000);

  if (!_laufbuch.pruefliste.empty() && !still) {
    QStringList zeilen;
    zeilen << (_laufbuch.pruefliste.size() == 1
                   ? t(u"Bei 1 Artikel hat sich der Preis stärker geändert als eingestellt:"_s)
                   : t(u"Bei {n} Artikeln hat sich der Preis stärker geändert als eingestellt:"_s)
                         .replace(u"{n}"_s, zahl(qint64(_laufbuch.pruefliste.size()))))
           << QString();
    const int gezeigt = std::min<int>(PRUEFLISTE_ZEILEN, int(_laufbuch.pruefliste.size()));
    for (int i = 0; i < gezeigt; ++i) {
      const auto& [id, eintrag] = _laufbuch.pruefliste[size_t(i)];
      QString nummer = u"?"_s;
      if (offen)
        if (const std::optional<Quelle> quelle = db->artikel(id)) nummer = spalte(*quelle, u"eigene_nummer"_s);
      zeilen << u"  "_s + nummer + u"  –  "_s + eintrag;
    }
    if (int(_laufbuch.pruefliste.size()) > gezeigt)
      zeilen << t(u"  … und {n} weitere"_s).replace(u"{n}"_s, zahl(qint64(_laufbuch.pruefliste.size()) - gezeigt));
    zeilen << QString()
           << t(u"Häufigste Ursache: Es wurde ein Grundpreis oder ein Aktionspreis gelesen statt des üblichen Preises."_s)
           << t(u"Diese Artikel stehen als „auffällig“ in der Liste – bitte im Zweifel die Markierung prüfen."_s);
    rueckfrage::warnung(this, t(u"Auffällige Preise"_s), zeilen.join(u'\n'));
  }

  // A silent run quits here, or through the mail job's completion once it reports back.
  if (lauf_fertig_beenden && !mail) _still_beenden();
}

void Hauptfenster::_still_beenden() {
  constexpr int NACHLAUF_MS = 1500;
  const std::function<void()> beenden =
      _programm_beenden ? _programm_beenden : std::function<void()>([] { QCoreApplication::quit(); });
  const QPointer<Bildabholung> bilder = _bildabholung;
  const int rest_ms = std::max(0, _bilder_warten_ms - NACHLAUF_MS);
  QTimer::singleShot(NACHLAUF_MS, QCoreApplication::instance(), [bilder, beenden, rest_ms] {
    if (!bilder || bilder->offen() == 0) {
      beenden();
      return;
    }
    // Whichever comes first ends it; the other finds nothing left to do.
    auto einmal = std::make_shared<bool>(false);
    auto ende = [einmal, beenden] {
      if (std::exchange(*einmal, true)) return;
      beenden();
    };
    QObject::connect(bilder, &Bildabholung::alle_da, QCoreApplication::instance(), ende, Qt::SingleShotConnection);
    QTimer::singleShot(rest_ms, QCoreApplication::instance(), ende);
  });
}

void Hauptfenster::_laufzusammenfassung_anzeigen() {
  if (laufzusammenfassung) laufzusammenfassung->anzeigen(_laufbuch);
}

// ---- schedule ----------------------------------------------------------------------------------

void Hauptfenster::zeitplan_anzeigen() {
  if (!zeitplananzeige || !_datenbank_offen()) return;
  QString kurz;
  if (!db->einstellung(einstellungstabelle::zeitplan_aktiv))
    kurz = t(u"Automatik aus"_s);
  else if (db->einstellung(einstellungstabelle::zeitplan_modus) == u"taeglich"_s)
    kurz = t(u"Täglich {zeit}"_s).replace(u"{zeit}"_s, db->einstellung_text(einstellungstabelle::zeitplan_uhrzeit));
  else
    kurz = t(u"Alle {stunden} Std."_s)
               .replace(u"{stunden}"_s, db->einstellung_text(einstellungstabelle::zeitplan_stunden));
  QString beschreibung = zeitplan::beschreibung(*db);
  if (zeitplan::aufgabe_vorhanden()) {
    // Off Windows the task is a line of the system's crontab.
    if (plattform::ist_windows()) {
      kurz += u" · Windows"_s;
      beschreibung += u"   ·   "_s + t(u"Windows-Aufgabe aktiv"_s);
    } else {
      kurz += u" · crontab"_s;
      beschreibung += u"   ·   "_s + t(u"Aufgabe im Zeitplan des Systems aktiv"_s);
    }
  }
  zeitplananzeige->setText(kurz);
  zeitplananzeige->setToolTip(layouthilfe::tipp(beschreibung));
}

void Hauptfenster::_zeitplan_pruefen() {
  if (lauf || !_datenbank_offen()) return;
  if (!zeitplan::ist_faellig(*db)) return;
  meldung->setText(t(u"Zeitplan: Abfrage wird gestartet …"_s));
  abfragen(true, true);
}

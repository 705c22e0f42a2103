// Help: the manual, the guide and the tours, the set-up step bar, and the support package.

#include "mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "db.h"
#include "fuehrung.h"
#include "hilfe.h"
#include "hilfe_einrichtung.h"
#include "listenmodell.h"
#include "listentabelle.h"
#include "rueckfrage.h"
#include "sprache.h"
#include "support.h"
#include "zeit.h"

using namespace Qt::StringLiterals;
using sprache::t;

// The manual and the guide run modally and get their commands as names with callbacks, each
// wrapped in _abfangen before it is handed over. What follows a dialog, such as the hub after the
// guide or a tour after the hub, starts through a one-shot timer, so that the earlier dialog has
// left the stack. The step bar reads the set-up state through a cache tied to the store's state
// and keeps the matching action for its button. The support package stands apart: ask for a path,
// write, report.
Hilfeaktionen Hauptfenster::_hilfe_aktionen() {
  return {
      {u"artikel_anlegen"_s, [this] { artikel_anlegen(); }},
      {u"shop_oeffnen"_s, [this] { shop_oeffnen(); }},
      {u"marktvergleich"_s, [this] { marktvergleich(); }},
      {u"haendler"_s, [this] { reiter_waehlen(u"shops"_s); }},
      {u"aktualisieren"_s, [this] { abfragen(true); }},
  };
}

void Hauptfenster::handbuch_zeigen() {
  // Each action behind the window's own boundary, so that a failing one rolls the store back.
  Hilfeaktionen aktionen = _hilfe_aktionen();
  // The old callback is copied into the capture before the wrapper replaces it. Capturing the loop
  // variable by reference would make the wrapper call itself.
  for (auto& [schluessel, tun] : aktionen) tun = [this, ziel = tun] { _abfangen(ziel); };
  HandbuchFenster fenster(this, std::move(aktionen));
  fenster.exec();
}

Hauptfenster::Menueeintraege Hauptfenster::_hilfe_menue_eintraege() {
  return {
      Menueeintrag{t(u"Benutzerhandbuch …"_s), [this] { handbuch_zeigen(); }},
      Menueeintrag{t(u"Erste Schritte …"_s), [this] { einrichtungshilfe_zeigen(); }},
      std::nullopt,
      Menueeintrag{t(u"Nach Updates suchen …"_s), [this] { nach_updates_suchen(); }},
      std::nullopt,
      Menueeintrag{t(u"Datenschutzarmes Supportpaket erstellen …"_s), [this] { supportpaket_erstellen(); }},
  };
}

void Hauptfenster::hilfe_menue() {
  // The unique_ptr deletes the menu after exec returns; without it each opening would leave
  // another menu behind.
  std::unique_ptr<QMenu> menue(_menue_bauen(_hilfe_menue_eintraege()));
  menue->exec(btn_hilfe->mapToGlobal(QPoint(0, btn_hilfe->height())));
}

// ---- first-steps guide, tutorials hub and tours ----

void Hauptfenster::_hilfe_spaeter(const QString& name, int ms, std::function<void()> ziel) {
  // The timer is a child of the window, so a window closed during the wait takes the pending call
  // with it. The object name makes the timer findable.
  auto* wecker = new QTimer(this);
  wecker->setObjectName(name);
  wecker->setSingleShot(true);
  wecker->setInterval(ms);
  connect(wecker, &QTimer::timeout, this, [this, wecker, ziel = std::move(ziel)] {
    // The timer is inside its own signal here, so it is released through the event loop instead of
    // being deleted at once.
    wecker->deleteLater();
    // The store may have been closed during the wait; the action is then dropped without a
    // message.
    if (_datenbank_offen()) _abfangen(ziel);
  });
  wecker->start();
}

void Hauptfenster::einrichtungshilfe_zeigen() {
  // The guide runs the actions from its own slots: each one behind the window's boundary.
  Hilfeaktionen aktionen = _hilfe_aktionen();
  for (auto& [schluessel, tun] : aktionen) tun = [this, tun = std::move(tun)] { _abfangen(tun); };
  EinrichtungsHilfe hilfe(db.get(), this, std::move(aktionen), [this] { _abfangen([this] { handbuch_zeigen(); }); });
  const int ergebnis = hilfe.exec();
  // Actions started from the guide can change the set-up state, so the bar is redrawn whatever the
  // result was.
  schritte_anzeigen();
  if (ergebnis == ERGEBNIS_RUNDGANG)
    _hilfe_spaeter(u"tutorial_hub"_s, hilfe_einrichtung::START_MS, [this] { tutorial_hub(); });
}

void Hauptfenster::tutorial_hub() {
  TutorialHub hub(this);
  // Both a cancelled hub and an accepted one without a choice end here.
  if (hub.exec() != QDialog::Accepted || hub.gewaehlt().isEmpty()) return;
  const QString teil = hub.gewaehlt();
  // The choice is captured by value because the hub is a local object and is gone when the timer
  // fires.
  _hilfe_spaeter(u"tutorial_starten"_s, hilfe_einrichtung::START_MS, [this, teil] { _tutorial_starten(teil); });
}

void Hauptfenster::_tutorial_starten(const QString& teil) {
  if (teil == u"artikel"_s)
    artikel_anlegen(true);
  else
    programm_rundgang(teil);
}

void Hauptfenster::programm_rundgang(const QString& name) {
  // One tour at a time: the pointer stays set until the tour's end callback clears it.
  if (_rundgang) return;
  hilfe_einrichtung::tour_gemacht_setzen(_datenbank_offen() ? db.get() : nullptr);
  auto* tour = new Rundgang(this, _rundgang_schritte(name), farben, [this] { _rundgang = nullptr; });
  // The pointer is stored before the start, so that a tour ending at once is cleared by its
  // callback and not entered afterwards as still running.
  _rundgang = tour;
  tour->starten();
}

std::vector<Rundgangschritt> Hauptfenster::_rundgang_schritte(const QString& name) {
  std::vector<Rundgangschritt> schritte;
  for (const hilfe_einrichtung::Tourschritt& schritt : hilfe_einrichtung::tour(name)) {
    Rundgangschritt eintrag;
    eintrag.titel = schritt.titel;
    eintrag.text = schritt.text;
    // The target is looked up when the tour asks for it, not while the list is built. A step
    // without a target or tab keeps an empty function.
    if (!schritt.ziel.isEmpty()) eintrag.ziel = [this, ziel = schritt.ziel] { return _rundgang_ziel(ziel); };
    if (!schritt.reiter.isEmpty()) eintrag.vor = _reiter_wechsel(schritt.reiter);
    schritte.push_back(std::move(eintrag));
  }
  return schritte;
}

std::function<void()> Hauptfenster::_reiter_wechsel(const QString& name) {
  return [this, name] { reiter_waehlen(name); };
}

// Turns a target name into a widget. "reiter:shops" loses its seven-character prefix and "shops"
// is looked up among the tabs; an unknown tab gives null. Names other than the two tables are
// taken as ribbon buttons.
QWidget* Hauptfenster::_rundgang_ziel(const QString& ziel) {
  const QString vorsilbe = u"reiter:"_s;
  if (ziel.startsWith(vorsilbe)) {
    const auto knopf = reiter.find(ziel.mid(vorsilbe.size()));
    return knopf == reiter.end() ? nullptr : knopf->second;
  }
  if (ziel == u"tabelle"_s) return tabelle;
  if (ziel == u"shoptabelle"_s) return shoptabelle;
  return _bandknopf(ziel);
}

void Hauptfenster::_tour_beim_erststart() {
  if (still || beenden_erzwungen || !_datenbank_offen()) return;
  if (db->einstellung(einstellungstabelle::tour_gemacht)) return;
  // The terms dialog runs while the start timers already tick: wait until it is gone.
  if (QApplication::activeModalWidget()) {
    // The method re-arms itself with the same delay until no modal dialog is open, and checks all
    // conditions afresh each time.
    _hilfe_spaeter(u"_tour_beim_erststart_nochmal"_s, TOUR_WIEDERHOLUNG_MS, [this] { _tour_beim_erststart(); });
    return;
  }
  // The mark is set before the hub opens, so closing the hub without a choice also counts and it
  // does not return at the next start.
  hilfe_einrichtung::tour_gemacht_setzen(db.get());
  tutorial_hub();
}

// ---- the set-up step bar ----

schrittleiste::Stand Hauptfenster::_stand_ermitteln() { return schrittleiste::stand_aus(_schrittlage()); }

// The cached state holds only for the same store object and the same store mark; either one
// changing forces a new reading. The returned reference points into the cache, so it must not be
// used after a later call that refreshes it.
const schrittleiste::Lage& Hauptfenster::_schrittlage(const std::vector<Quelle>* alle_quellen) {
  const Verbindung::Stand stand = db->con.stand();
  if (_schrittvorrat && _schrittvorrat->datenbank == db.get() && _schrittvorrat->stand == stand)
    return _schrittvorrat->lage;
  // The article list may already hold the sources for this very state, which saves reading them
  // all again. Sources passed in by the caller take precedence.
  if (!alle_quellen && artikelliste->_listenvorrat && artikelliste->_listenvorrat->gilt_fuer(db.get(), stand))
    alle_quellen = artikelliste->_listenvorrat->quellen.get();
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

void Hauptfenster::schritte_anzeigen() {
  if (!schrittleiste || !schritt_text || !btn_schritt) return;
  if (!_datenbank_offen() || !db->einstellung(einstellungstabelle::schrittleiste)) {
    schrittleiste->hide();
    return;
  }
  const schrittleiste::Lage& lage = _schrittlage();
  const schrittleiste::Stand stand = schrittleiste::stand_aus(lage);
  // An empty store hides the bar too, even though a state can be worked out for it.
  if (lage.quellen == 0 || !schrittleiste::sichtbar(stand, u"1"_s)) {
    schrittleiste->hide();
    return;
  }
  schritt_text->setText(schrittleiste::text(stand, farben));
  schrittleiste->setToolTip(stand.erklaerung);
  schritt_text->setToolTip(stand.erklaerung);
  btn_schritt->setText(stand.knopf);
  switch (stand.aktion) {
    case schrittleiste::Aktion::ersten_offenen_oeffnen:
      _schritt_aktion = [this] { _ersten_offenen_oeffnen(); };
      break;
    case schrittleiste::Aktion::alle_abfragen:
      _schritt_aktion = [this] { abfragen(true); };
      break;
    case schrittleiste::Aktion::problemfilter:
      _schritt_aktion = [this] { _problemfilter(); };
      break;
    case schrittleiste::Aktion::keine:
      // Clearing the stored action keeps a click from running the one left from an earlier state.
      _schritt_aktion = nullptr;
      break;
  }
  // This method runs on each refresh; connecting every time would make one click run the action
  // several times.
  if (!_schritt_verbunden) {
    _schritt_verbunden = true;
    connect(btn_schritt, &QPushButton::clicked, this, _sicher([this] {
              // A copy: the action may redraw the bar and so replace the stored one.
              const std::function<void()> aktion = _schritt_aktion;
              if (aktion) aktion();
            }));
  }
  schrittleiste->show();
}

void Hauptfenster::schrittleiste_ausblenden() {
  // The setting is what keeps the bar away, as schritte_anzeigen reads it on each redraw. Hiding
  // alone would last only until the next one.
  if (_datenbank_offen()) db->einstellung_setzen(einstellungstabelle::schrittleiste, false);
  if (schrittleiste) schrittleiste->hide();
  meldung->setText(
      t(u"Schrittleiste ausgeblendet – unter Einstellungen → Erweitert → Oberfläche wieder einschaltbar."_s));
}

void Hauptfenster::_ersten_offenen_oeffnen() {
  // The sources the bar names come first: a source without a usable field, not one whose only
  // open point is its template.
  if (const std::optional<qint64> ohne_feld = _schrittlage().erste_ohne_feld) {
    zu_artikel_springen(*ohne_feld);
    return;
  }
  // With no source lacking a field, the first one in store order whose set-up is still open is
  // taken. Rows without an id cannot be jumped to and are passed over.
  for (const Quelle& quelle : db->alle_artikel()) {
    const std::optional<qint64> id = quelle.ganz(u"id"_s);
    if (id && db->artikel_einrichtung_offen(quelle)) {
      zu_artikel_springen(*id);
      return;
    }
  }
  meldung->setText(t(u"Es gibt keinen offenen Artikel mehr."_s));
}

void Hauptfenster::_problemfilter() {
  if (!artikelliste->filter_zustand) return;
  const int stelle = artikelliste->filter_zustand->findData(u"fehler"_s);
  // findData gives -1 when the entry is missing; the filter then stays as it is.
  if (stelle >= 0) artikelliste->filter_zustand->setCurrentIndex(stelle);
}

// ---- the support package ----

void Hauptfenster::supportpaket_erstellen() {
  const QString vorschlag = QDir(QDir::homePath())
                                .filePath(u"Documents/Lumeranthe-Support-"_s +
                                          zeit::jetzt().toString(u"yyyyMMdd-HHmm"_s) + u".lusupport"_s);
  const QString ziel = rueckfrage::datei_speichern(this, t(u"Supportpaket speichern"_s), vorschlag,
                                                   t(u"Lumeranthe-Supportpaket (*.lusupport)"_s));
  // An empty path means the user cancelled: nothing is written and nothing reported.
  if (ziel.isEmpty()) return;
  QString pfad;
  try {
    // The path reported to the user is the one the writer returns, not the one chosen in the
    // dialog.
    pfad = support::paket_erstellen(*db, ziel).first;
  } catch (const support::Fehler& fehler) {
    rueckfrage::warnung(this, t(u"Supportpaket nicht erstellt"_s), QString::fromUtf8(fehler.what()));
    return;
  }
  rueckfrage::information(this, t(u"Supportpaket erstellt"_s),
                          t(u"Das Paket wurde lokal gespeichert:\n\n{pfad}\n\nEs enthält technische Summen, aber "
                            "keine Artikel, Preise, Adressen, Anmeldungen oder E-Mail-Daten. Versendet wird es nur, "
                            "wenn Sie es selbst weitergeben."_s)
                              .replace(u"{pfad}"_s, pfad));
}

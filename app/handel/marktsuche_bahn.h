#pragma once
// One lane of the market comparison: it searches one retailer at a time in a page of its own,
// so several retailers are searched side by side. A lane loads the retailer's search address
// (or its start page and types the term into the shop's own search field), reads the hits as
// soon as the page shows them, and is done at once with a page that has loaded and shows no hit
// list. The search-engine pass runs in a lane too, in the window's visible view, because a
// captcha must be solved there by the user.
//
// Every timer and every script answer is bound to the navigation step it was started in: once
// the lane moved on, ended or its run was aborted, a late one does nothing.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWebEnginePage>

#include <memory>
#include <set>
#include <vector>

#include "markttreffer.h"

class MarktSucheDialog;
class QWebEngineView;

class Marktbahn : public QObject {
  Q_OBJECT

 public:
  // How a retailer ended in this lane.
  enum class Ausgang {
    treffer,          // hits were read
    nichts,           // the page loaded and showed nothing that fits
    antwortet_nicht,  // the page never came within the deadline
    zu_langsam,       // it came, but was not read within the deadline
    abgestuerzt,      // the renderer died
    ungueltig,        // the stored address is no web address
    google,           // engine pass: `treffer` holds what it found (may be none)
  };

  // Without `sichtbar` the lane renders in a hidden read view of its own; with it, its pages
  // are shown in that view (the engine pass, the reload of one retailer).
  Marktbahn(MarktSucheDialog* fenster, QWebEngineView* sichtbar = nullptr);
  ~Marktbahn() override;

  // Searches one retailer through its own search (or over HTTP for the chain).
  void starten(const QString& domain);
  // Searches one retailer through the search engine.
  void google_starten(const QString& domain);
  // Drops everything pending: no callback of this lane acts afterwards.
  void beenden();
  bool frei() const { return !_aktiv; }

  QWebEnginePage* seite() const { return _seite; }

  // ---- state, read by the window and by tests ----
  QString domain;
  QString phase;
  int nachschlag = 0;  // reads of the current page so far
  bool getippt = false;
  int schritt = 0;
  std::vector<Markttreffer> treffer;  // engine pass: hits taken for this retailer

  // Engine pass.
  int google_klick_index = 0;
  int google_klick_gesamt = 0;
  bool google_nachgeschlagen = false;
  bool google_neu_geladen = false;
  std::set<QString> google_gesehen;
  bool captcha_wartet = false;
  void captcha_weiter();

 private:
  void _fertig(Ausgang ausgang, std::vector<Markttreffer> hits = {});
  void _seite_aufsetzen(const QString& profil);
  void _render_tot();
  bool _laden(const QString& url);
  void _warten_auf_seite(int frist_ms);
  void _geladen(bool ok);
  void _nach_settle();
  void _dokument_verlassen();
  void _dokument_geprueft(const QString& antwort);
  void _tippen();
  void _getippt(const QString& antwort);
  void _auslesen();
  void _auslesen_fertig(const QString& ergebnis);
  void _stand_da(const QString& antwort);
  void _zeit_aus();
  void _rewe_http();

  void _google_laden();
  void _google_klicken();
  void _google_klick_da(const QString& ergebnis);
  void _google_scan();
  void _google_scan_fertig(const QString& ergebnis);
  void _google_naechster_klick();

  bool _aktuell(int schritt_) const;
  void _spaeter(int ms, void (Marktbahn::*weiter)());
  void _skript(const QString& js, void (Marktbahn::*antwort)(const QString&));
  void _consent();
  void _zeitgeber_stoppen();
  // The page in view is the document the current step left: the new one has not come yet.
  bool _altes_dokument_moeglich() const;

  MarktSucheDialog* _fenster;
  QWebEngineView* _sichtbar;
  std::unique_ptr<QWebEngineView> _leseansicht;
  QPointer<QWebEnginePage> _seite;
  QString _seiten_profil;
  bool _aktiv = false;
  bool _verarbeitet = false;
  bool _antwort = false;      // the current navigation finished loading at least once
  bool _fehlschlag = false;   // it finished, but only with failed loads
  bool _formular = false;     // the typed search submitted a form: its result is a new document
  bool _zurueck = false;      // the engine pass went back in the history for the next result
  QTimer _settle;
  QTimer _frist;
  QElapsedTimer _lesedauer;   // since the first read of the current page
  QElapsedTimer _ruhig_seit;  // since the page's content last changed
  QString _abdruck;           // the content's fingerprint at the last read
};

#pragma once
// The template run: checks the variants of one shop's template against the live pages of
// many of its sources. Each page is read once per round for the fields of every variant at
// the same time; the best-scored variant's fields are stored on the source with its name and
// the check time, so a shop with several page layouts gets the right variant per page.
// Where no variant is usable (checking) or none is safe (discovery), the page's product
// fields are detected freely: the run repairs the best variant, learns ways for the shop's
// variants, groups equal unknown layouts into new variants, and stops when the shop asks
// for a login, a market choice or an access check.
//
// GUI thread only; driven by load reports, script callbacks and single-shot timers. Every
// article has an overall cap, a callback for an earlier article or a dead run is dropped, and
// one clean-up path releases pages, views and timers at the end, at an abort and on
// destruction. The run writes the store itself, one transaction per article.

#include "db.h"
#include "verbindung.h"
#include "webjs_erkennung.h"
#include "webjs_lesen.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineView;

// One closed article of a template run.
struct Artikelbefund {
  qint64 artikel_id = 0;
  QString nummer, bezeichnung, url;
  QString variante;            // "" when none
  bool vollstaendig = false, automatisch = false, preis_fehlt = false, gelernt = false, vorgemerkt = false;
  QString grund;
  bool korrektur = false;      // a result sent again after a later article confirmed its layout
  bool anmeldung = false;      // the page showed a login instead of prices; the run went on
};

// The summary of a template run, sent once by `fertig`.
struct Laufbilanz {
  QString domain;
  int geprueft = 0, zugeordnet = 0, ohne_treffer = 0;
  std::map<QString, int> je_variante;
  int automatisch = 0, layout_ohne_preis = 0, vorgemerkt = 0;
  QStringList vorlagen_optimiert, vorlagen_neu;
  int bekannte_treffer = 0, freie_suchen = 0;
  bool abgebrochen = false;
  QString blockiert;
  // Articles whose pages showed a login instead of prices, and what to do about it.
  int anmeldung = 0;
  QString anmeldung_grund;
  std::vector<Artikelbefund> ergebnisse;
};

// The pure rules of the run, free of pages and of the store.
namespace vorlagenlauf {

inline constexpr int PUNKTE_PREIS = 3;
inline constexpr int PUNKTE_TEXT = 2;
inline constexpr int PUNKTE_TEXT_OHNE_ZAHL = 1;
// Beyond the load time-out, the wait and the re-read budget: room for the free detection
// with its retries and for slow scripts, before an article is closed with what it has.
inline constexpr int KAPPE_RESERVE_MS = 15000;

// What a page or its structured data offers for one field. A raw hit of the reader is a
// Fund without `varianten`.
struct Fund {
  QString selektor;        // the way that found it; "@" + key for structured data
  QStringList varianten;   // other selectors of the same element
  QString text;
  QString quelle;          // "daten" or "seite"
};

// The kind a field can be given without guessing, from its name and price flag: "grundpreis",
// "staffelmenge", "staffel", "nummer", "bezeichnung", "verfuegbar", "einheit", "preis" or "".
QString feldart(const QString& name, bool ist_preis);
inline QString feldart(const Feld& feld) { return feldart(feld.name, feld.ist_preis); }
bool ist_identitaetsart(const QString& art);

// The score of one way, higher is better; -10000 for an unusable one.
int weg_punkte(const QString& weg);
// The best-scored of the find's selector and its alternatives; "" when none scores above -1000.
QString stabiler_weg(const Fund& fund);
// The field's new way list: stable way, the find's selector, its alternatives, the field's
// main selector and its fallbacks; empty ones and repeats dropped.
QStringList ausweichwege(const Feld& feld, const Fund& fund);
// A field's fallbacks as a list: the stored list, or empty.
QStringList fallbacks(const Feld& feld);

// Whether a read title or number contradicts the stored one (`gespeichert`, `letzter_wert`).
// `art` is "nummer" or "bezeichnung"; other kinds never conflict.
bool identitaet_widerspricht(const QString& art, const QString& gespeichert, const QString& gelesen);

// A field of the source as it stands when the check begins.
struct Formfeld {
  QString name;
  QString selektor;
  bool ist_preis = false;
  QString letzter_wert;
};
// The overlap of the source's stored fields with a variant's fields.
int form_punkte(const std::vector<Formfeld>& formbasis, const QString& vorlage_name, const Variante& variante);

// The head start of discovery's early first read.
int vorsprung(int warte_ms, bool entdecken, bool mit_varianten);

// The amount of a read or found text: find_verified_price, structured for data ways.
std::optional<double> zahl(const std::optional<Fund>& fund);

}  // namespace vorlagenlauf

class Vorlagenlauf : public QObject {
  Q_OBJECT

 public:
  Vorlagenlauf(Datenbank& datenbank, const QString& domain, std::vector<Zeile> artikel_liste,
               std::vector<Variante> varianten, int warte_ms, int timeout_s, int pause_ms, int nachfassen_ms,
               bool entdecken, QObject* parent = nullptr);
  ~Vorlagenlauf() override;

  void starten();
  void abbrechen();

  // The timings as clamped by the constructor.
  int warte_ms() const { return _warte_ms; }
  int timeout_ms() const { return _timeout_ms; }
  int pause_ms() const { return _pause_ms; }
  int nachfassen_ms() const { return _nachfassen_ms; }
  int vorpruefung_vorsprung() const { return _vorpruefung_vorsprung; }
  // The overall cap of one article.
  int kappe_ms() const { return _kappe_ms; }
  // Before `starten`: a shorter cap (tests).
  void kappe_setzen(int ms) { _kappe_ms = std::max(1, ms); }
  bool laeuft() const { return _gestartet && !_beendet; }
  // The run's page of a profile, nullptr before its first use and after the end.
  QWebEnginePage* seite_von(const QString& profil) const;

 signals:
  void fortschritt(int erledigt, int gesamt, const QString& text);
  void artikel_fertig(const Artikelbefund& befund);
  void fertig(const Laufbilanz& bilanz);

 private:
  enum class Zustand { bereit, laden, warten, lesen, erkennen, pause, ende };

  struct Seite {
    QPointer<QWebEnginePage> seite;
    std::unique_ptr<QWebEngineView> ansicht;  // hidden; gives the page a desktop viewport
  };

  // The rating of one variant after a read.
  struct Wertung {
    int nummer = 0;
    QString name, art;
    double punkte = 0;
    int texte = 0;  // fields with a text, read or not
    int gelesen = 0, preisfelder = 0, preise = 0, identitaet = 0, identitaetskonflikte = 0, form = 0;
    bool preis_ok = false;
    int felder = 0;
    QStringList fehlend;
    bool vollstaendig = false;
  };

  // A field of a detected or repaired set with the find it came from (none when read exactly).
  struct Fundfeld {
    Feld feld;
    std::optional<vorlagenlauf::Fund> fund;
  };

  struct Layoutsatz {
    std::set<qint64> artikel;
    std::vector<qint64> reihenfolge;  // the articles in order of first sighting
    std::vector<Fundfeld> felder;
    QString art;
    Zeile herkunft;
    QString name;
  };

  using Wegpaar = std::pair<QString, QString>;     // (kind, way)
  using Signatur = std::set<Wegpaar>;

  // ---- one article (vorlagenlauf.cpp) ----
  void _naechster();
  void _laden_bericht(QWebEnginePage* seite, const QWebEngineLoadingInfo& info);
  void _geladen(bool erfolg);
  void _zeitueberschreitung();
  void _kappe_erreicht();
  void _pruefen();
  void _lesen();
  void _gelesen(const QString& rohdaten);
  std::vector<Wertung> _bewerten() const;
  Wertung _bewerten(int nummer) const;
  bool _identitaetskonflikt(const Feld& feld, const QString& gelesen) const;
  int _form_score(const Variante& variante) const;
  void _weiter_oder_entscheiden(const std::vector<Wertung>& wertungen);
  void _entscheiden(const std::vector<Wertung>& wertungen, bool ohne_erkennung = false);
  void _abschliessen(const QString& variantenname, const QString& grund, bool vollstaendig = false,
                     bool automatisch = false, bool weiter = true, bool preis_fehlt = false, bool gelernt = false,
                     bool vorgemerkt = false);
  void _beenden();
  void _aufraeumen();
  void _zeitgeber_stoppen();
  Seite* _seite_fuer(const QString& profil);
  void _skript(const QString& js, void (Vorlagenlauf::*antwort)(const QString&));
  void _anstupsen(double anteil, int zurueck_ms);
  // Runs a handler body: a store failure rolls the article's writes back and closes it.
  template <typename F>
  void _sicher(F&& arbeit);
  const Zeile& _aktuell() const { return artikel[std::size_t(index)]; }
  qint64 _aktuelle_id() const;
  QString _aktuelle_nummer() const;
  std::optional<vorlagenlauf::Fund> _treffer_fund(const QString& schluessel) const;
  QStringList _fallbacks_mit_sitzungswegen(const Feld& feld) const;

  // ---- free detection and learning (vorlagenlauf_lernen.cpp) ----
  void _automatisch_suchen();
  void _automatisch_gelesen(const QString& rohdaten);
  void _entdeckung_auswerten(const webjs::Erkennungsergebnis& ergebnis,
                             const std::map<QString, webjs::Stellenfund>& seite);
  void _reparieren(const webjs::Erkennungsergebnis& ergebnis, const std::map<QString, webjs::Stellenfund>& seite);
  std::optional<int> _vorhandene_layoutvariante(const std::vector<Fundfeld>& felder) const;
  std::pair<QString, QString> _neues_layout_lernen(const QString& art, const std::vector<Fundfeld>& beste);
  QString _auto_vorlagenname() const;
  bool _layout_ohne_preis_zuordnen(const webjs::Erkennungsergebnis& ergebnis,
                                   const std::map<QString, webjs::Stellenfund>& seite);
  QString _sitzungsweg_merken(const QString& art, const std::optional<vorlagenlauf::Fund>& fund);
  QString _lernweg_bestaetigen(const QString& art, const std::optional<vorlagenlauf::Fund>& fund);
  QString _aus_exaktem_treffer_lernen(int varianten_nummer);

  Datenbank& db;
  const QString domain;
  std::vector<Zeile> artikel;
  std::vector<Variante> varianten;  // learning may add to it
  const bool entdecken;
  int _warte_ms, _timeout_ms, _pause_ms, _nachfassen_ms;
  int _vorpruefung_vorsprung = 0;
  int _kappe_ms = 0;
  QString _erkennen_skript;

  // Run state.
  int index = 0;
  bool abgebrochen = false;
  bool _gestartet = false;
  bool _beendet = false;
  Zustand _zustand = Zustand::bereit;
  quint64 _schritt = 0;  // grows with every step; a callback of an older step is dropped
  std::vector<Artikelbefund> ergebnisse;
  std::map<QString, Seite> _seiten;
  QPointer<QWebEnginePage> seite;
  bool _ladestart_gesehen = false;
  bool _ueber_leer = false;
  QUrl _ziel;
  QString blockiergrund;
  // A login wall on one article is noted and the run goes on; only this many in a row say
  // that the whole shop wants a login, and stop it.
  static constexpr int ANMELDUNG_IN_FOLGE = 3;
  int _anmeldung_in_folge = 0;
  bool _anmeldewand = false;  // the article being closed showed a login wall
  int _bekannte_treffer = 0;
  int _freie_suchen = 0;
  QTimer _timeout, _wartetakt, _nachfasstakt, _kappe, _pause, _erkennungstakt;

  // Per article.
  std::map<QString, QString> _bestes;
  std::map<QString, webjs::Rohtreffer> _treffer;
  int _runde = 0;
  int _gnadenrunden = 0;
  int _auto_runde = 0;
  bool _auto_laeuft = false;
  bool _auto_versucht = false;
  bool _gelesen_einmal = false;
  std::vector<vorlagenlauf::Formfeld> _formbasis;
  QElapsedTimer _uhr;

  // Learning, for the whole run.
  std::map<QString, QStringList> _sitzungswege;
  std::map<Wegpaar, std::set<qint64>> _lernbelege;
  std::set<Wegpaar> _dauerhaft_gelernt;
  std::map<Signatur, Layoutsatz> _layoutbelege;
  std::set<Wegpaar> _eigene_layoutwege;
  QStringList _optimierte_vorlagen;
  QStringList _neue_vorlagen;
  // Earlier results (position in ergebnisse, new variant) corrected once the article's writes
  // are committed.
  std::vector<std::pair<std::size_t, QString>> _korrekturen;
};

#pragma once
// The query run: reads every source of a list of work items one after the other in hidden
// pages of the sources' browser profiles. Each source is read early and re-read at growing
// intervals, nudging the page, until every field has a final value or the time budget is
// spent; prices are verified, fallbacks that worked are reported for healing, evidence of a
// price change is built, and per source `beleg` (only with evidence), `ergebnis` and
// `fortschritt` are emitted, `fertig` after the last source. The run writes nothing itself.
//
// GUI thread only; driven by engine callbacks and single-shot timers. Every load and every
// script call has a watchdog, and a callback that arrives for a source or step that is no
// longer current is dropped, so a hanging page, a script that never answers or a renderer
// that died ends the source instead of the run.
//
// The run owns its hidden pages (children) and one render view per page. Release a run with
// deleteLater(), never from inside one of its signals: those may come from a page's signal.

#include "db.h"
#include "laufposten.h"
#include "verbindung.h"
#include "webjs_lesen.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineView;

namespace runner {

inline const QString OK = QStringLiteral("ok");
inline const QString LEER = QStringLiteral("leer");
inline const QString NICHT_EINGERICHTET = QStringLiteral("nicht eingerichtet");
inline const QString NICHT_GEFUNDEN = QStringLiteral("auf der Seite nicht gefunden");
// The marked spot is on the page, but holds no price (not yet, or it was the wrong spot).
inline const QString KEIN_PREIS = QStringLiteral("Stelle gefunden, aber ohne Preis");
inline const QString LESEFEHLER = QStringLiteral("Lesefehler: ");
inline const QString NICHT_BESTAETIGT = QStringLiteral("Preisstelle nicht sicher bestätigt");
inline const QString NICHT_ERREICHBAR = QStringLiteral("Seite nicht erreichbar");
inline const QString ZEITUEBERSCHREITUNG = QStringLiteral("Zeitüberschreitung");
// A page that answered with an HTTP error names its status, as the editor does; "{code}" is
// the number. Stored as they stand, translated when shown.
inline const QString SEITE_FEHLT = QStringLiteral("Seite nicht gefunden ({code})");
inline const QString SEITE_FEHLER = QStringLiteral("Seite antwortet mit Fehler {code}");

// The status of a failed page load: a missing page (404, 410) or another HTTP error with its
// number, anything else (no connection, unknown host) NICHT_ERREICHBAR.
QString ladefehler_status(const QWebEngineLoadingInfo& info);
// The template of a stored load-failure status with its number put back ("Seite nicht
// gefunden (404)" → SEITE_FEHLT and 404), for showing it in the interface language.
std::optional<std::pair<QString, int>> ladefehler_vorlage(const QString& status);

// Reading-script error code → status.
const std::map<QString, QString>& FEHLERTEXT();
// Statuses that count as final although nothing was read.
const QStringList& ENDGUELTIG();

// The nudging scripts: wake lazy product images and scroll; scroll only.
QString ANSTUPSEN_JS();
QString DYNAMIK_ANSTUPSEN_JS();
// The currency the page's product data state, as JSON text of a string.
QString WAEHRUNG_JS();

// Caps on what a page hands back.
inline constexpr int MAX_WERT = 2000;          // code points of a field value
inline constexpr int MAX_FEHLER = 300;         // code points of a script error text
inline constexpr int MAX_ZUSATZ = 500;         // code points of each extra-entry text
inline constexpr int MAX_ERGEBNIS = 4194304;   // characters of one script result

// The address to load: trimmed, "https://" in front unless it begins with "http://" or
// "https://" in any case.
QString adresse(const QString& url);

// One raw script entry of a field (none when the script sent no entry) as its outcome.
// `aus_daten` is set when a verified price came from the page's structured data.
Feldergebnis umwandeln(const Zeile& feld, const std::optional<webjs::Rohtreffer>& roh, bool* aus_daten = nullptr);

// The outcome a price field's deferred find would give (Rohtreffer::aufgeschoben), when it is
// a verified price; none otherwise. It never heals: the marked spot is still there.
std::optional<Feldergebnis> aufgeschoben_umwandeln(const Zeile& feld, const webjs::Rohtreffer& roh,
                                                   bool* aus_daten = nullptr);

// Reading quality: 2 final, 1 something unusable was read, 0 nothing.
int qualitaet(const Feldergebnis& ergebnis);

// The currency code of a page's product data text: three letters upper-cased, "€" as
// "EUR", "£" as "GBP"; nullopt for anything else.
std::optional<QString> waehrung_aus(const QString& text);

// The timing of one source after its load, all in ms.
struct Leseplan {
  int erste_lesung = 0;   // delay of the first read after the load
  qint64 budget = 0;      // read budget from the first read on
  qint64 luecken_ab = 0;  // known gaps may end the source from here on (after the first read)
};
// `warte_ms`: the source's wait (already chosen between its own and the run's default).
Leseplan leseplan(int warte_ms, int nachfassen_ms);

// Delay of the next re-read; `durchgaenge` is the pass counter already increased for it.
qint64 naechste_lesung(int durchgaenge, qint64 rest, qint64 vergangen, qint64 luecken_ab);

// "<nummer>: warte auf <n> Feld …" (" Felder" for more than one).
QString wartetext(const QString& nummer, int offen);

// Whether the source needs images: not quick mode and a product-image field whose last
// value is empty or whose selector is not "@image".
bool braucht_bilder(const Posten& posten, bool schnell);

// Whether any field other than the product image has a selector.
bool eingerichtet(const Posten& posten);

}  // namespace runner

class Abfragelauf : public QObject {
  Q_OBJECT

 public:
  // Timings finer than the settings allow; the constructor derives them from its arguments.
  struct Laufzeiten {
    int seitenzeit_ms = 45000;  // page load watchdog
    int skriptzeit_ms = 10000;  // watchdog of one script call
    int bildwarte_ms = 450;     // from scrolling to the price to taking the picture
  };

  Abfragelauf(std::vector<Posten> posten, int standard_warte_ms, int timeout_s, int pause_ms = 800,
              int nachfassen_ms = 9000, QObject* parent = nullptr, const QString& beleg_modus = QStringLiteral("aus"),
              double beleg_schwelle = 5.0, bool schnell = false);
  ~Abfragelauf() override;

  // With no work items emits `fertig` at once; else starts the first source. Once only.
  void starten();
  // Stops everything, releases the render views and emits `fertig` at once (unless it was
  // emitted already); nothing more is emitted afterwards.
  void abbrechen();

  const std::vector<Posten>& posten() const { return _posten; }
  int nachgefasst() const { return _nachgefasst; }
  int beschleunigt() const { return _beschleunigt; }
  bool laeuft() const { return _gestartet && !_beendet; }

  // The settings as clamped by the constructor.
  int standard_warte_ms() const { return _standard_warte_ms; }
  int pause_ms() const { return _pause_ms; }
  int nachfassen_ms() const { return _nachfassen_ms; }
  QString beleg_modus() const { return _beleg_modus; }
  double beleg_schwelle() const { return _beleg_schwelle; }
  bool schnell() const { return _schnell; }
  const Laufzeiten& zeiten() const { return _zeiten; }
  // Before `starten`; values below 1 ms count as 1 ms.
  void zeiten_setzen(const Laufzeiten& zeiten);

  // The run's page of a profile, or nullptr before its first use.
  QWebEnginePage* seite_von(const QString& profil) const;

 signals:
  void fortschritt(int erledigt, int gesamt, const QString& text);
  void beleg(qint64 artikel_id, const Preisbeleg& beleg);
  void ergebnis(qint64 artikel_id, const std::vector<Feldergebnis>& ergebnisse,
                const std::optional<Zusatzeintrag>& zusatz);
  void fertig();

 private:
  enum class Zustand { bereit, laden, geladen, lesen, abschluss, pause, ende };

  struct Seite {
    QPointer<QWebEnginePage> seite;
    std::unique_ptr<QWebEngineView> ansicht;  // hidden; gives the page its viewport
  };

  struct Bestwert {
    std::optional<Feldergebnis> ergebnis;
    bool aus_daten = false;
    // From the latest read: what another way gave while the marked spot held no price.
    std::optional<Feldergebnis> aufgeschoben;
    bool aufgeschoben_aus_daten = false;
  };

  void _quelle_beginnen();
  void _geladen_bericht(QWebEnginePage* seite, const QWebEngineLoadingInfo& info);
  void _geladen();
  void _erste_lesung();
  void _lesen();
  void _gelesen(const QString& text);
  void _skript_haengt();
  void _renderer_weg(QWebEnginePage* seite);
  void _alle_mit_status(const QString& status);
  void _mit_besten_abschliessen();
  void _abschliessen(std::vector<Feldergebnis> ergebnisse, std::optional<Zusatzeintrag> zusatz,
                     std::vector<bool> aus_daten = {});
  void _waehrung_gelesen(const QString& text);
  void _beleg_bauen();
  void _bild_aufnehmen();
  void _aussenden();
  void _ende();
  void _ansichten_freigeben();
  void _seite_verwerfen(const QString& profil);
  Seite* _seite_fuer(const QString& profil);
  void _skript(const QString& js, void (Abfragelauf::*antwort)(const QString&));
  void _stoppe_zeitgeber();
  const Posten& _aktuell() const { return _posten[static_cast<size_t>(_index)]; }

  std::vector<Posten> _posten;
  int _standard_warte_ms = 0;
  int _pause_ms = 0;
  int _nachfassen_ms = 0;
  QString _beleg_modus;
  double _beleg_schwelle = 5.0;
  bool _schnell = false;
  Laufzeiten _zeiten;

  int _index = 0;
  bool _gestartet = false;
  bool _abgebrochen = false;
  bool _beendet = false;
  int _nachgefasst = 0;
  int _beschleunigt = 0;

  std::map<QString, Seite> _seiten;
  QPointer<QWebEnginePage> _seite;
  QString _profil;
  bool _bilder_noetig = false;
  Zustand _zustand = Zustand::bereit;
  bool _ladestart_gesehen = false;
  bool _ueber_leer = false;  // an empty document is loaded first (see _quelle_beginnen)
  QUrl _ziel;
  quint64 _schritt = 0;  // increased at every step; a callback of an older step is dropped

  std::vector<Bestwert> _beste;
  std::optional<Zusatzeintrag> _letzter_zusatz;
  bool _antwort_erhalten = false;
  int _durchgaenge = 0;
  QElapsedTimer _uhr;
  runner::Leseplan _plan;
  QString _leseskript;

  std::vector<Feldergebnis> _ergebnisse;
  std::optional<Zusatzeintrag> _zusatz;
  std::vector<bool> _aus_daten;  // per entry: a verified price from structured data
  std::optional<Preisbeleg> _preisbeleg;
  QString _preis_selektor;

  QTimer _seitenwache;
  QTimer _erstlesung;
  QTimer _nachlesen;
  QTimer _skriptwache;
  QTimer _bildwarte;
  QTimer _pause;
};

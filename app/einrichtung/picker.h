#pragma once
// The article and source editor and the small pieces it hands to other windows.
//
// The editor's bodies live in one file per topic:
//   picker.cpp          window, form, field table, values handed back, guided tour
//   picker_seite.cpp    page loading, template offer, marking, image take-over, detection, field test
//   picker_speichern.cpp  validation, own-number check, saving as a shop template

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "db.h"
#include "picker_beschriftung.h"
#include "webjs_erkennung.h"
#include "webjs_picker.h"

class QCloseEvent;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QShowEvent;
class QSpinBox;
class QSplitter;
class QTableWidget;
class QTimer;
class QToolButton;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineView;
class Rundgang;
struct Rundgangschritt;

namespace picker {

// "daten" for a selector starting with "@", "seite" for any other non-empty one, "offen" else.
QString quelle_von(const Feld& feld);
QString quelle_von(const Zeile& feld);

// The field table's column titles and the source-kind texts (through t()).
const QStringList& FELD_SPALTEN();
QString QUELLE_TEXT(const QString& art);

// The price fields marked on a spot that holds no number (say "Lieferbar"), each as
// "Name: „text“": no run reads a price there, and such a field set is no shop template.
// Fields without a selector or without a value read yet are not judged.
QStringList preisstellen_ohne_zahl(const Feldsatz& felder);

// The product-page address for what the user typed: trimmed, with "https://" put in front of
// an address without a scheme ("host:8080/…" has none: digits after the colon are a port).
// None for a scheme other than http or https, and for an address without a host.
std::optional<QString> webadresse(const QString& eingabe);

// What the editor hands back; every text trimmed.
struct Artikelwerte {
  QString eigene_nummer, bezeichnung, bereich;
  QString browserprofil = QStringLiteral("Standard");
  std::optional<double> eigener_preis;
  QString vk_preisbasis = QStringLiteral("brutto");
  double mwst_satz = 19.0;
  QString notiz, ean, marke, inhalt, url;
  int warte_ms = 0;
  double faktor = 1.0;
  QString quell_preisbasis = QStringLiteral("auto");
  QString bild_url;
};

}  // namespace picker

// The one window in which an own article or one of its sources is created or edited: the
// form on the left, the live product page on the right. It writes the store only when a shop
// template is saved; the caller writes the source from werte(), feldliste() and staffel().
class ArtikelDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int ERGEBNIS_SPRINGEN = 2;
  static constexpr int ERGEBNIS_AKTUALISIEREN = 3;

  // `felder`: the stored field rows of `artikel`, or field maps; absent for the default set.
  ArtikelDialog(QWidget* eltern = nullptr, const std::optional<Quelle>& artikel = std::nullopt,
                const std::optional<std::variant<std::vector<Zeile>, Feldsatz>>& felder = std::nullopt,
                bool dunkel = false, Datenbank* datenbank = nullptr, bool nur_quelle = false, bool tutorial = false);
  ~ArtikelDialog() override;

  // ---- values handed back (picker.cpp) ----
  picker::Artikelwerte werte() const;
  Feldsatz feldliste() const;
  std::vector<Staffelstufe> staffel() const;
  void tabelle_fuellen();
  // kind: "neutral" (default), "gut", "warnung", "fehler"
  void _melden(const QString& titel, const QString& art = QStringLiteral("neutral"));
  void feld_anlegen(const QString& name, bool ist_preis);

  // Opens the shop window in a profile at an address, so that the user logs in there; the main
  // window sets it. Empty: the editor only says that a login is needed.
  static std::function<void(const QString& profil, const QString& adresse)>& shopfenster_oeffner();

  // Result attributes, read by the caller after exec().
  std::optional<qint64> artikel_id;
  std::optional<qint64> springe_zu;
  std::optional<qint64> aktualisiere_id;
  bool weitere_quelle = false;  // set by the caller before exec()
  // The shop template taken over or saved in this window.
  QString _vorlage_name;

  // Inputs the caller may prefill before exec().
  QLineEdit* feld_nummer = nullptr;
  QLineEdit* feld_bezeichnung = nullptr;
  QLineEdit* feld_bereich = nullptr;
  QLineEdit* feld_vk = nullptr;
  QComboBox* feld_vk_basis = nullptr;
  QDoubleSpinBox* feld_mwst = nullptr;
  QLineEdit* feld_ean = nullptr;
  QLineEdit* feld_marke = nullptr;
  QLineEdit* feld_inhalt = nullptr;
  QLineEdit* feld_notiz = nullptr;
  QLineEdit* feld_url = nullptr;

  // ==== window, form and field table (picker.cpp) ====
  // Shared with the page and saving halves.
  Datenbank* _datenbank = nullptr;
  std::optional<Quelle> _artikel;  // the edited row, absent when creating
  bool _nur_quelle = false;
  bool _dunkel = false;
  Feldsatz _felder;                   // the field list; "Produktbild" always in it
  std::optional<int> _ziel;           // row being marked
  bool _vorlage_geprueft = false;
  std::vector<Variante> _kandidaten;  // template candidates of the offer
  std::optional<QString> _bild_url;   // image address found on the page
  bool _sperre = false;               // set while the table is being filled
  bool _browser_an = false;
  QComboBox* feld_profil = nullptr;
  QSpinBox* feld_warte = nullptr;
  QComboBox* feld_quell_basis = nullptr;
  QLineEdit* feld_faktor = nullptr;
  QTableWidget* feldtabelle = nullptr;
  QWebEngineView* ansicht = nullptr;
  QPushButton* btn_laden = nullptr;
  QPushButton* btn_websuche = nullptr;
  QPushButton* btn_adresse = nullptr;
  QPushButton* btn_markieren = nullptr;  // page buttons: mark, detect, test
  QPushButton* btn_auto = nullptr;
  QPushButton* btn_testen = nullptr;
  QPushButton* btn_vorlage = nullptr;
  QPushButton* btn_speichern = nullptr;
  QTimer* _poll = nullptr;  // 150 ms while marking; created by the constructor, not started
  // The selected row of the field table, or none.
  std::optional<int> _gewaehlte_zeile() const;
  // The chosen browser profile, "Standard" when none.
  QString _profilname() const;
  // The source's effective price basis ("brutto" or "netto") for the address in the field.
  QString _preisbasis() const;
  // Colours taken from the palette follow a theme switch made while the window is open.
  bool _thema_stand = false;  // the application's theme the colours were last set for
  void _farben_auffrischen();
  // Further widgets of the window.
  QLabel* _kurzinfo = nullptr;          // short info of the full-page mode
  QPushButton* btn_ganze_seite = nullptr;
  QPushButton* btn_tour = nullptr;
  QScrollArea* _links = nullptr;        // the form column
  QSplitter* _teiler = nullptr;
  QToolButton* btn_staffel = nullptr;   // own-tier toggle
  QWidget* _staffelbereich = nullptr;
  std::array<QSpinBox*, 3> _staffel_menge{};
  std::array<QLineEdit*, 3> _staffel_preis{};
  QPushButton* btn_felder = nullptr;    // "Felder hinzufügen …"
  QPushButton* btn_umbenennen = nullptr;
  QPushButton* btn_entfernen = nullptr;
  QPushButton* btn_abbrechen = nullptr;
  QFrame* _statusrahmen = nullptr;
  QLabel* _status_titel = nullptr;
  QLabel* _status_text = nullptr;
  QString _status_art;                  // kind of the last status message
  // Guided tour: started by "?" or once after the first show when `tutorial` was given.
  bool _tutorial = false;
  bool _tour_geplant = false;
  QPointer<Rundgang> _tour;
  void tour_starten();
  std::vector<Rundgangschritt> _tourschritte();
  // Field table commands and edits.
  void _umbenennen();
  void _entfernen();
  void _felder_hinzufuegen();
  void _zelle_geaendert(int zeile, int spalte);
  void _ganze_seite(bool an);
  void _profil_gewechselt();
  void _kurzinfo_auffrischen();
  // Fits the window onto the free area of its screen (the parent's screen while the window
  // was never placed); run after the initial size and the restored geometry are set.
  // Stops polling and loading and releases the page; also when the window ends by done().
  void _seite_freigeben();
  void done(int ergebnis) override;

  // ==== page, template offer, marking, detection, field test (picker_seite.cpp) ====
  // Button handlers; the constructor wires them.
  void seite_laden();
  void websuche_oeffnen();
  void adresse_uebernehmen();
  void markieren_starten();
  void auto_suchen();
  void testen();
  bool _vorlage_anbieten();
  // The view's loadFinished (connected again for every new page of a profile change).
  void _geladen(bool ok);
  // The view's loadStarted: the page buttons wait for the new document, which counts as
  // usable once it is parsed (a hanging image or script never holds the editor) or, at the
  // latest, after the page time-out (setting "timeout_s").
  void _laden_begonnen();
  void _bereit_pruefen();
  void _bereit_machen(bool noch_ladend);
  // The picker in the document now shown, armed again when a marking waits for its click.
  void _picker_sichern();
  // A failed load's reason (HTTP status, unreachable host) for the status box.
  void _ladefehler(const QWebEngineLoadingInfo& info);
  // The last load that failed: the addresses it was for and what the editor said about it.
  // Saving that address asks first; a successful load of it forgets the failure.
  struct Ladefehler {
    QList<QUrl> adressen;
    QString grund;
    bool vom_feld = false;  // the load was the one "Seite laden" started for the address field
  };
  std::optional<Ladefehler> _letzter_ladefehler;
  QUrl _angefragt;  // what "Seite laden" asked for, until that load ends
  void _ladefehler_melden(const QString& grund);
  // The page now shown loaded (or became usable): a failure recorded for it is over.
  void _geladen_vermerken();
  // The failure recorded for this address, if its last load failed.
  std::optional<QString> _ladefehler_fuer(const QString& adresse) const;
  // Problems with the address show beside the address field as well as in the status box: at
  // a small screen the status box is out of view of the field.
  QLabel* _adresshinweis = nullptr;
  QString _adresshinweis_art;
  void _adresse_melden(const QString& text, const QString& art);
  void _adresshinweis_verbergen();
  void _seite_verbinden(QWebEnginePage* seite);
  QTimer* _bereitschaft = nullptr;  // asks the loading page whether its document is parsed
  QTimer* _ladefrist = nullptr;     // the page time-out of the current load
  int _ladung = 0;                  // number of the current load, marked in its document
  bool _laedt = false;              // between loadStarted and loadFinished
  bool _seite_bereit = false;       // the current load's document was made usable
  // The poll timer's tick.
  void _abfragen();
  // Enables or disables the three page buttons.
  void _seitenknoepfe(bool an);
  // Column 4 of the field table for a row: the value, else what the last field test showed
  // for it ("nicht gefunden", "leer" or a text without an amount), else "—". tabelle_fuellen
  // shows this; feldliste() hands back the value, which stays empty for a failed field.
  QString _anzeige(int zeile) const;

  // Delays of the page half; tests make them short.
  static inline int angebot_verzoegerung_ms = 600;    // load finished → template offer
  static inline int erkennung_verzoegerung_ms = 200;  // shop without templates → detection
  static inline int test_verzoegerung_ms = 400;       // template taken → field test
  static inline int laden_verzoegerung_ms = 150;      // address from the web search → load
  static inline int bereit_takt_ms = 150;             // loading page → is its document parsed?
  static inline int ruhe_ms = 600;                    // this long without a change: the page has settled
  static inline int ruhe_takt_ms = 150;               // how often the automatic answer asks the page
  // What the field test showed for a field it could not read cleanly. The field's value
  // stays empty, so saving never stores a display text as a value read; the entry holds
  // only while the row keeps the name and selector it was made for.
  struct Testanzeige {
    QString name;
    QString selektor;
    QString text;
  };
  std::vector<std::optional<Testanzeige>> _testanzeige;
  // Counts loads started and finished; a page answer or timer from an older count is dropped.
  int _seitenstand = 0;
  // The page of the last finished load; answers and timers are dropped once the view shows
  // another page (a profile change) or the page was released.
  QPointer<QObject> _geladene_seite;
  // Counts marking starts; a poll answer of an earlier marking is dropped.
  int _markierstand = 0;
  // True while the window is shown, no load came after `stand` and the view still shows the
  // page of the last finished load.
  bool _noch_aktuell(int stand) const;
  // Runs a program script on the view's page; `antwort` gets the result as text, and only
  // while the window is open, shows the same page and no newer load happened.
  void _skript(const QString& js, std::function<void(const QString&)> antwort = {});
  void _vorlage_bewerten(const QString& ergebnis, const QString& domain);
  // A page that read nothing is first checked for a login wall: behind one the page is no new
  // layout, so the editor says that a login is needed and offers the shop window; otherwise
  // it shows `sonst` in the kind `art`.
  void _anmeldung_oder(const QString& sonst, const QString& art);
  void _klick_uebernehmen(const Elementauswahl& auswahl, int zeile);
  void _staffel_zum_klick(double betrag, const QString& name, const QString& wert);
  void _erkennung_auswerten(const QString& ergebnis, const QStringList& namen);
  void _daten_anbieten(const Feldsatz& vorschlag, const QString& waehrung);
  std::optional<Feld> _seitenpreis(const std::vector<webjs::Stellenfund>& seite) const;
  void _von_der_seite_uebernehmen(const std::vector<webjs::Stellenfund>& seite, const nlohmann::ordered_json& daten);
  void _test_auswerten(const QString& ergebnis, const std::vector<std::pair<QString, QString>>& gefragt);
  // Fills or adds the tier fields from the page's tier table; the names of those it set.
  QStringList _staffeln_uebernehmen(const nlohmann::ordered_json& daten);
  // A progress message, unless the hint that the page still loads is showing.
  void _fortschritt(const QString& text);

  // ---- automatic answer after a load ----
  // The template offer waits until the page has been quiet for `ruhe_ms`, at the latest for
  // the editor's wait (the source's own, else the setting "warte_ms"). A detection of its own
  // then watches the page for the rest of that wait and detects again when the price it
  // found changes, or, when it found none, when the page changes; only then is its answer
  // proposed. A marking, detection or test the user starts ends it.
  enum class Automatikphase { aus, beruhigen, beobachten };
  struct Automatik {
    Automatikphase phase = Automatikphase::aus;
    int stand = -1;                    // the page state it belongs to
    QElapsedTimer uhr;                 // since the page became usable
    int frist_ms = 0;
    bool erkennt = false;              // a detection is under way
    QString ergebnis;                  // the last detection's answer
    QStringList namen;                 // the field names it was asked for
    QString selektor;                  // the price it found, empty when none
    std::optional<std::optional<QString>> ausgang;  // that price's text when watching began
    qint64 zaehler = -1;               // page changes seen by the last detection
    qint64 zaehler_jetzt = 0;          // page changes seen by the last question
  };
  Automatik _automatik;
  int _wartezeit_ms() const;
  void _automatik_starten();
  void _automatik_beenden();
  void _ruhe_abfragen();
  void _ruhe_auswerten(const webjs::Seitenruhe& ruhe);
  void _automatisch_erkennen();
  void _automatik_erkannt(const QString& ergebnis, const QStringList& namen);

  // ==== validation, own-number check, template save (picker_speichern.cpp) ====
  void pruefen_und_schliessen();
  bool _duplikat_pruefen();
  void als_vorlage_speichern();

 protected:
  void changeEvent(QEvent* ereignis) override;
  void showEvent(QShowEvent* ereignis) override;
  void closeEvent(QCloseEvent* ereignis) override;
};

#pragma once
// The web search for a product page: a term goes to a public search engine, the result page
// shows in an embedded browser, the hit links the program can read from it are listed, and
// the chosen page's address and title go back to the caller. When an engine refuses to be
// read, the user clicks the hit on the result page itself and takes the open page.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "theme.h"
#include "websuche.h"

class Datenbank;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QWebEnginePage;
class QWebEngineView;

class WebsucheDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Art { neutral, gut, warnung, fehler };

  // A row of the hit list keeps its Webtreffer.
  static constexpr int ROLLE_TREFFER = Qt::UserRole;

  // Delays; tests make them short.
  static inline int start_verzoegerung_ms = 250;   // automatic first search with a term
  static inline int lese_verzoegerung_ms = 1200;   // from a finished load to the reading
  static inline int lade_wache_ms = 30000;         // a result page that never finishes loading
  static inline int lese_wache_ms = 8000;          // a reading that never answers

  // `farben` is copied; without one the light palette applies. `db` only keeps the window
  // geometry and the splitter position.
  explicit WebsucheDialog(QWidget* parent = nullptr, const QString& vorgabe = {}, const QString& shop_vorgabe = {},
                          const QString& profil = QStringLiteral("Standard"), const Farben* farben = nullptr,
                          Datenbank* db = nullptr);
  ~WebsucheDialog() override;

  // The result for the caller: both empty until the user takes a page.
  QString adresse;
  QString titel;
  Datenbank* db = nullptr;
  Farben farben;
  // True from the start of a search until the next finished load of the view.
  bool _wartet = false;
  // Every search and every shown hit starts a new run; timers and script answers of an
  // older run are dropped.
  int _lauf = 0;
  // The kind of the message in the status line.
  Art meldeart = Art::neutral;

  // Starts a search with the term and, when the restriction box is ticked, the shop.
  void suchen();
  // Takes the page that is open in the view, unless it is not a product page candidate.
  void seite_uebernehmen();

  // Handlers, public so that tests drive them directly.
  void _geladen(bool ok);
  void _treffer_anzeigen(const QString& rohdaten);
  void _treffer_zeigen(QListWidgetItem* aktuell);
  void _treffer_uebernehmen(QListWidgetItem* eintrag);
  void _maschine_gewechselt();
  void _melden(const QString& text, Art art = Art::neutral);
  void _seite_gross_schalten(bool an);
  void _lesen_starten(int lauf);

  // The controls, for the caller's tours and for tests.
  QLineEdit* begriff = nullptr;
  QLineEdit* shop = nullptr;
  QComboBox* maschine = nullptr;
  QPushButton* btn_suchen = nullptr;
  QPushButton* btn_gross = nullptr;
  QWidget* linke_seite = nullptr;
  QListWidget* liste = nullptr;
  QCheckBox* beschraenken = nullptr;
  QSplitter* teiler = nullptr;
  QWebEngineView* ansicht = nullptr;
  QFrame* status_rahmen = nullptr;
  QLabel* status = nullptr;
  QPushButton* btn_uebernehmen = nullptr;

 protected:
  void closeEvent(QCloseEvent* ereignis) override;

 private:
  void _seite_loesen();

  QPointer<QWebEnginePage> _seite;
  QUrl _gelesen_bei;
};

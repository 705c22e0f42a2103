#pragma once
// Setting up once per retailer how it is searched: the address of its result page with the
// placeholder {suche} (or its start page and search field), the repeating hit card and the
// paths of title, price, link, brand and number inside a card. The user searches the shop
// once in the embedded page, the address becomes a pattern, and clicks on one hit mark the
// fields. The result is the shop's row of shop_suche, saved as the user's own.
//
// The address helpers in namespace suchvorlage are shared with the search dialog.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "theme.h"

class Datenbank;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWebEnginePage;
class QWebEngineView;

namespace suchvorlage {

// The placeholder of a search address that the term replaces.
inline const QString PLATZHALTER = QStringLiteral("{suche}");

// Form encoding of a term (UTF-8): blanks as "+", every character other than ASCII letters,
// digits, "_", ".", "-" and "~" percent-encoded.
QString formular_kodieren(const QString& wort);

// The search address: every placeholder of the pattern replaced by the form-encoded term.
QString adresse_fuer(const QString& muster, const QString& begriff);

// The pattern of a result address searched for `wort`: the first of the word's written forms
// (form-encoded, percent-encoded with "/" kept, as typed, blanks as "+", "%20" or "-") that
// occurs in the address, case-sensitively, has every occurrence replaced by the placeholder.
// None when no form occurs or the word is blank.
std::optional<QString> muster_aus_adresse(const QString& adresse, const QString& wort);

// True when the text begins with "http://" or "https://" in any case.
bool hat_http_schema(const QString& adresse);

}  // namespace suchvorlage

class SuchvorlageDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Art { neutral, gut, warnung, fehler };

  // How often the page is asked for the user's click while a marking runs; tests make it short.
  static inline int takt_ms = 150;
  // The target of a marking that picks the shop's search field instead of a card field.
  static inline const QString SUCHFELD = QStringLiteral("__suchfeld__");

  SuchvorlageDialog(Datenbank* datenbank, const QString& domain, QWidget* parent = nullptr,
                    const QString& profil = QStringLiteral("Standard"), bool dunkel = false);
  ~SuchvorlageDialog() override;

  // The five card fields in their order, and their names in messages.
  static const QStringList& FELDER();
  static QString feldname(const QString& feld);

  Datenbank* db = nullptr;
  QString domain;
  Farben farben;
  QString karte;
  std::map<QString, QString> felder;  // every key of FELDER(), empty until marked
  QString suchfeld_selektor;
  std::optional<QString> _ziel;       // a key of FELDER() or SUCHFELD while a marking runs
  QTimer* _takt = nullptr;
  Art meldeart = Art::neutral;
  // Every load and every marking starts a new round; answers of an older one are dropped.
  int _runde = 0;
  // The start page opened by shop_oeffnen, until the user has taken a result address: a load
  // of it asks the user to search there, not to mark a title yet.
  QString _startseite;

  void shop_oeffnen();
  void adresse_uebernehmen();
  void beispiel_laden();
  void markieren_starten(const QString& ziel);
  void speichern();

  // Handlers, public so that tests drive them directly.
  void _art_gewechselt();
  void _stand_zeigen();
  void _melden(const QString& text, Art art = Art::neutral);
  void _geladen(bool ok);
  void _auswahl_pruefen();
  void _auswahl_erhalten(const QString& antwort);
  void _karte_setzen(const QString& antwort, const QString& feld, const QString& text);
  QString art() const;

  QLabel* ueberschrift = nullptr;
  QComboBox* art_wahl = nullptr;
  QLabel* art_hinweis = nullptr;
  QLineEdit* wort = nullptr;
  QPushButton* btn_shop = nullptr;
  QPushButton* btn_adresse = nullptr;
  QLineEdit* adresse = nullptr;
  QPushButton* btn_laden = nullptr;
  QPushButton* btn_suchfeld = nullptr;
  std::map<QString, QPushButton*> markierknoepfe;  // by key of FELDER()
  QFrame* status_rahmen = nullptr;
  QLabel* status = nullptr;
  QLabel* stand = nullptr;
  QWebEngineView* ansicht = nullptr;
  QPushButton* btn_abbrechen = nullptr;
  QPushButton* btn_speichern = nullptr;

 protected:
  void closeEvent(QCloseEvent* ereignis) override;

 private:
  void _seite_loesen();
  void _markierknoepfe_freigeben(bool an);

  QPointer<QWebEnginePage> _seite;
};

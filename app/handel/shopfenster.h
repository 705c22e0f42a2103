#pragma once
// The shop window "Händler öffnen und einrichten": opens a retailer in one browser profile so
// the user logs in, accepts the cookie notice and picks a market there once, and then checks
// that the login took and offers to move the shop's sources onto that profile. It writes the
// store itself. Also the shared pieces of the retailer choice and the login rule that the
// markets dialog and the retailers page use.

#include <QDialog>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

#include "browser.h"
#include "theme.h"

class Datenbank;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWebEnginePage;
class QWebEngineView;

// What the login probe saw on the shop page.
struct Anmeldebefund {
  bool passwortfeld = false;  // a visible password field
  bool loginhinweis = false;  // the text says prices need a login
  bool fehler = false;        // the text reports a failed login
  QString titel;
  QString url;
};

namespace shopfenster {

// One entry of a retailer choice (after its placeholder).
struct Haendlereintrag {
  QString name;
  QString domain;
};

// The named retailers of the store's retailer table and every other shop of the sources under
// its domain, one entry per domain, sorted by name case-folded. Without a store: none.
std::vector<Haendlereintrag> haendlerwahl(Datenbank* db);
// "name  ·  domain"
QString eintragstext(const Haendlereintrag& eintrag);
// Fills a combo box: the placeholder "Händler auswählen …" with no domain, then the entries,
// each with its domain as item data.
void haendlerwahl_fuellen(QComboBox* feld, const std::vector<Haendlereintrag>& eintraege);
// The index in the box of the first entry whose domain or name (case-folded) the profile name
// contains; 0 (the placeholder) when none does.
int aus_profilname(const QComboBox* feld, const QString& profilname);
// The index of the entry of that domain, 0 when it is not listed.
int index_von(const QComboBox* feld, const QString& domain);

// The first non-empty address among the store's sources of the shop, else the shop's www host
// over https; empty for no domain.
QString startadresse(Datenbank* db, const QString& domain);

// Asks over `eltern` for the name of a new market; the trimmed name, or nothing when the user
// cancelled or left it blank.
std::optional<QString> marktname_erfragen(QWidget* eltern);

// The stored parts of a profile (labels of the browser layer) in the interface's language,
// joined by ", ".
QString teile_text(const QStringList& teile);
// A profile's note as shown: the note the store gives "Standard" is the program's own text
// and is translated; a note the user wrote stays as written.
QString notiz_text(const QString& notiz);

// Whether a stored cookie host belongs to the shop: equal, or one ends with "." plus the other
// (leading dots dropped, case-folded). "lotto.de" is not "otto.de".
bool host_passt(const QString& host, const QString& shop);
// The cookies of the shop's own hosts in a profile's shop list.
int eigene_cookies(const browser::Shopliste& shops, const QString& shop);
// A login counts as taken when the shop itself holds at least this many cookies: one or two
// come with a mere visit. Cookies of other sites never count.
inline constexpr int BESTAETIGT_AB = 3;
bool bestaetigt(const browser::Shopliste& shops, const QString& shop);
// Is the shop logged in in the profile: its stored cookies, read through the browser layer.
bool angemeldet(const QString& shop, const QString& profil = browser::STANDARD);

// The probe's result; anything that is not a JSON object counts as empty.
Anmeldebefund befund_lesen(const QVariant& wert);
// The probe script's text.
QString probe_js();


// The verdict of a login check.
struct Pruefergebnis {
  enum class Ausgang { unvollstaendig, nichts_gespeichert, bestaetigt, unsicher };
  Ausgang ausgang = Ausgang::unsicher;
  int stufe = 3;
  QString art;      // "gut", "warnung", "fehler"
  QString text;     // status text
  QString details;  // what the profile holds, for the box
};
Pruefergebnis auswerten(const Anmeldebefund& befund, const Profilstand& stand, const QString& shop,
                        const QString& profil);

}  // namespace shopfenster

class ShopFenster : public QDialog {
  Q_OBJECT

 public:
  // Waits of the check; tests make them short.
  static inline int SICHERN_MS = 1500;
  static inline int STUFE_MS = 1200;
  static inline int PROBE_WACHE_MS = 8000;

  // Without `dunkel` the theme applied last decides. Without a store only "Standard" is offered
  // and no profile can be created.
  explicit ShopFenster(QWidget* parent = nullptr, const QString& start_url = {}, Datenbank* datenbank = nullptr,
                       const QString& profilname = browser::STANDARD, std::optional<bool> dunkel = std::nullopt);
  ~ShopFenster() override;

  void adresse_oeffnen();
  void haendler_gewaehlt(int index);
  void profil_anlegen();
  void profil_wechseln();
  void anmeldung_pruefen();
  void profilinfo_zeigen();
  void melden(const QString& text, const QString& art = QStringLiteral("neutral"));
  void stufe_setzen(int stufe);

  QString gewaehltes_profil() const;
  QString shop_domain() const;

  Datenbank* db;
  Farben farben;
  int stufe = 1;
  QString meldeart;
  QComboBox* profilwahl = nullptr;
  QComboBox* haendlerwahl = nullptr;
  QLineEdit* adresse = nullptr;
  QPushButton* btn_zurueck = nullptr;
  QPushButton* btn_oeffnen = nullptr;
  QPushButton* btn_neu = nullptr;
  QPushButton* btn_pruefen = nullptr;
  QPushButton* btn_schliessen = nullptr;
  QLabel* schrittzeile = nullptr;
  QLabel* profilinfo = nullptr;
  QFrame* statusrahmen = nullptr;
  QLabel* status = nullptr;
  QWebEngineView* ansicht = nullptr;
  QWebEnginePage* seite = nullptr;

  // Called when a check has finished (tests wait for it).
  std::function<void(const shopfenster::Pruefergebnis&)> nach_pruefung;

 protected:
  void done(int ergebnis) override;

 private:
  void _seite_neu();
  void _pruefung_fertig(const Anmeldebefund& befund, const Profilstand& stand, const QString& shop,
                        const QString& profil);
  void _seite_loesen();
  int _pruefung = 0;
};

#pragma once
// The settings table: every key of the store's table `einstellungen` with its default in
// stored form and what its text may hold. A setting is read and written only through its
// entry here (the overloads of Datenbank::einstellung and einstellung_setzen take them), so a
// key and its default exist once; the store seeds the entries of GESAET() at every opening.
//
// Every value is stored as text: switches "1"/"0", numbers in decimal text with a point,
// lists and structures as JSON text. A range is what the settings dialog offers; readers take
// any well-formed value, so a test can make a wait shorter than the dialog would.

#include <QString>
#include <QTime>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace einstellungstabelle {

// Free text, also JSON and time stamps.
struct Textwert {
  const char16_t* name;
  const char16_t* standard = u"";
  QString schluessel() const { return QString::fromUtf16(name); }
};

// "1" is on, any other stored text off; a missing row gives the default.
struct Schalter {
  const char16_t* name;
  bool standard;
  QString schluessel() const { return QString::fromUtf16(name); }
};

// A whole number; a missing, empty or malformed text gives the default.
struct Ganzzahl {
  const char16_t* name;
  int standard;
  int minimum;
  int maximum;
  QString schluessel() const { return QString::fromUtf16(name); }
};

// A decimal stored with one decimal after a point ("5.0"); a comma reads as well.
struct Kommazahl {
  const char16_t* name;
  double standard;
  double minimum;
  double maximum;
  QString schluessel() const { return QString::fromUtf16(name); }
};

// One of a few stored words; the first is the default and stands for any other text.
struct Auswahl {
  static constexpr int HOECHSTENS = 6;
  const char16_t* name;
  const char16_t* werte[HOECHSTENS];  // the unused places are null
  QString schluessel() const { return QString::fromUtf16(name); }
  QString standard() const { return QString::fromUtf16(werte[0]); }
  std::vector<QString> liste() const;
};

// A time of day "HH:mm"; anything but two whole numbers in range gives the default.
struct Uhrzeit {
  const char16_t* name;
  int stunde;
  int minute;
  QString schluessel() const { return QString::fromUtf16(name); }
};

// Keys made of a fixed start and a part the owner adds (one per dashboard preset).
struct Familie {
  const char16_t* vorsatz;
  QString schluessel(const QString& zusatz) const { return QString::fromUtf16(vorsatz) + zusatz; }
};

// ---- seeded at every opening, in seeding order (GESAET) ----
inline constexpr Ganzzahl warte_ms{u"warte_ms", 2500, 0, 60000};
inline constexpr Ganzzahl timeout_s{u"timeout_s", 45, 5, 300};
inline constexpr Textwert user_agent{u"user_agent"};  // empty: the web engine's own identity
inline constexpr Auswahl thema{u"thema", {u"hell", u"dunkel"}};
inline constexpr Ganzzahl pause_ms{u"pause_ms", 800, 0, 30000};
inline constexpr Ganzzahl nachfassen_ms{u"nachfassen_ms", 9000, 0, 60000};
inline constexpr Schalter bilder_laden{u"bilder_laden", false};
inline constexpr Ganzzahl verlauf_max{u"verlauf_max", 200, 0, 100000};  // 0: unlimited
inline constexpr Auswahl csv_trenner{u"csv_trenner", {u";", u",", u"\t"}};
inline constexpr Schalter zeitplan_aktiv{u"zeitplan_aktiv", false};
inline constexpr Auswahl zeitplan_modus{u"zeitplan_modus", {u"intervall", u"taeglich"}};
inline constexpr Ganzzahl zeitplan_stunden{u"zeitplan_stunden", 24, 1, 168};
inline constexpr Uhrzeit zeitplan_uhrzeit{u"zeitplan_uhrzeit", 6, 0};
inline constexpr Schalter pruefung_aktiv{u"pruefung_aktiv", true};
inline constexpr Ganzzahl pruefschwelle{u"pruefschwelle", 30, 1, 500};  // percent
inline constexpr Textwert letzter_lauf{u"letzter_lauf"};
inline constexpr Textwert sprache{u"sprache", u"auto"};  // "auto" or a code of sprache::SPRACHEN
inline constexpr Schalter schrittleiste{u"schrittleiste", true};
inline constexpr Schalter details_sichtbar{u"details_sichtbar", true};
inline constexpr Ganzzahl listen_zoom{u"listen_zoom", 100, 70, 160};  // percent
inline constexpr Schalter hilfe_beim_start{u"hilfe_beim_start", true};
inline constexpr Schalter vergleich_suchmaschine{u"vergleich_suchmaschine", true};
inline constexpr Schalter vergleich_vorschau{u"vergleich_vorschau", true};
inline constexpr Schalter in_ablage_minimieren{u"in_ablage_minimieren", true};
inline constexpr Schalter mit_windows_starten{u"mit_windows_starten", false};
inline constexpr Schalter mail_aktiv{u"mail_aktiv", false};
inline constexpr Auswahl mail_intervall{u"mail_intervall", {u"taeglich", u"woechentlich"}};
inline constexpr Kommazahl mail_schwelle{u"mail_schwelle", 5.0, 0.0, 1000.0};
inline constexpr Schalter mail_nur_wichtige{u"mail_nur_wichtige", false};
inline constexpr Textwert mail_empfaenger{u"mail_empfaenger"};  // addresses separated by ";"
inline constexpr Textwert mail_server{u"mail_server"};
inline constexpr Ganzzahl mail_port{u"mail_port", 587, 1, 65535};
inline constexpr Auswahl mail_sicherheit{u"mail_sicherheit", {u"starttls", u"ssl", u"keine"}};
inline constexpr Textwert mail_benutzer{u"mail_benutzer"};
inline constexpr Textwert mail_absender{u"mail_absender"};
inline constexpr Textwert mail_letzter_versand{u"mail_letzter_versand"};
inline constexpr Schalter sicherung_aktiv{u"sicherung_aktiv", false};
inline constexpr Auswahl sicherung_intervall{u"sicherung_intervall", {u"taeglich", u"woechentlich"}};
inline constexpr Textwert sicherung_ordner{u"sicherung_ordner"};  // empty: the default folder
inline constexpr Ganzzahl sicherung_max{u"sicherung_max", 14, 2, 100};
inline constexpr Textwert sicherung_letzte{u"sicherung_letzte"};
inline constexpr Textwert haendler_praxistests{u"haendler_praxistests", u"[]"};
inline constexpr Auswahl preisbeleg_modus{u"preisbeleg_modus", {u"aus", u"text", u"bild", u"beides"}};
inline constexpr Kommazahl preisbeleg_schwelle{u"preisbeleg_schwelle", 5.0, 0.1, 1000.0};
inline constexpr Ganzzahl preisbeleg_max{u"preisbeleg_max", 10, 1, 100};
inline constexpr Ganzzahl preisbeleg_speicher_mb{u"preisbeleg_speicher_mb", 250, 10, 2000};

// ---- written on first use by their owners ----
// the settings dialog
inline constexpr Schalter auto_export{u"auto_export", false};
inline constexpr Textwert auto_export_ordner{u"auto_export_ordner"};
inline constexpr Auswahl auto_export_format{u"auto_export_format", {u"beides", u"xlsx", u"csv", u"maschine"}};
inline constexpr Schalter speicher_auto{u"speicher_auto", true};
inline constexpr Schalter hilfe_knoepfe{u"hilfe_knoepfe", true};
// Read through haendler::land_aktiv and bereich_aktiv, which put them in their form.
inline constexpr Textwert markt_land{u"markt_land", u"DE"};
inline constexpr Textwert markt_bereich{u"markt_bereich", u"food"};
// the main window
inline constexpr Textwert reiter{u"reiter", u"artikel"};
inline constexpr Textwert fenster_geometrie{u"fenster_geometrie"};  // hex of the saved geometry
inline constexpr Textwert teiler_stand{u"teiler_stand"};            // hex of the splitter state
inline constexpr Schalter schliessen_bestaetigen{u"schliessen_bestaetigen", true};
inline constexpr Schalter tour_gemacht{u"tour_gemacht", false};
// the article list: column states and saved views (JSON)
inline constexpr Textwert spalten_einzeln{u"spalten_einzeln"};
inline constexpr Textwert spalten_gruppe{u"spalten_gruppe"};
inline constexpr Textwert filter_ansichten{u"filter_ansichten", u"[]"};
// window sizes and splitters of dialogs (layouthilfe)
inline constexpr Textwert picker_fenster{u"picker_fenster"};
inline constexpr Textwert picker_teiler{u"picker_teiler"};
inline constexpr Textwert websuche_fenster_groesse{u"websuche_fenster_groesse"};
inline constexpr Textwert websuche_teiler{u"websuche_teiler"};
// the dashboard
inline constexpr Textwert dash_preset3{u"dash_preset3", u"ueberblick"};
inline constexpr Textwert dash_filter3{u"dash_filter3"};
inline constexpr Familie dash_kacheln{u"dash_kacheln_v4_"};
// retailers and the market comparison
inline constexpr Schalter mv_opt_google{u"mv_opt_google", true};
inline constexpr Schalter mv_opt_zubehoer{u"mv_opt_zubehoer", false};
inline constexpr Schalter markt_onboarding{u"markt_onboarding", false};
inline constexpr Textwert markt_abgelehnt{u"markt_abgelehnt"};                        // domains, ","
inline constexpr Textwert markt_laender_eingerichtet{u"markt_laender_eingerichtet"};  // codes, ","
inline constexpr Textwert haendler_anmeldepflicht{u"haendler_anmeldepflicht"};        // domains, ","
inline constexpr Textwert shopregeln_katalog{u"shopregeln_katalog"};  // number of the applied catalogue
// the store itself
inline constexpr Textwert profilordner_entfernen{u"profilordner_entfernen"};  // JSON list of folders
inline constexpr Textwert geloeste_shop_profile{u"geloeste_shop_profile"};    // JSON list
// storage care
inline constexpr Textwert speicher_auto_zuletzt{u"speicher_auto_zuletzt"};
// vendor documents: the signed texts kept, the time of the last check, consent and messages
inline constexpr Textwert agb_dokument{u"agb_dokument"};
inline constexpr Textwert agb_letzte_pruefung{u"agb_letzte_pruefung"};
inline constexpr Textwert agb_zugestimmt_version{u"agb_zugestimmt_version"};
inline constexpr Textwert agb_zugestimmt_stand{u"agb_zugestimmt_stand"};
inline constexpr Textwert agb_zugestimmt_am{u"agb_zugestimmt_am"};
inline constexpr Textwert konfig_dokument{u"konfig_dokument"};
inline constexpr Textwert konfig_letzte_pruefung{u"konfig_letzte_pruefung"};
inline constexpr Textwert konfig_warnung_gesehen{u"konfig_warnung_gesehen"};  // program version
inline constexpr Textwert steuersaetze_dokument{u"steuersaetze_dokument"};
inline constexpr Textwert shopregeln_letzte_pruefung{u"shopregeln_letzte_pruefung"};
inline constexpr Textwert mitteilungen_letzte_pruefung{u"mitteilungen_letzte_pruefung"};
inline constexpr Textwert mitteilungen_gelesen{u"mitteilungen_gelesen", u"[]"};  // JSON list of ids

// Any entry, for the code that handles settings as rows (seeding, packages, diagnostics).
using Eintrag = std::variant<Textwert, Schalter, Ganzzahl, Kommazahl, Auswahl, Uhrzeit>;

// The 46 entries seeded at every opening, in seeding order.
const std::vector<Eintrag>& GESAET();

QString schluessel(const Eintrag& eintrag);

// The default in stored form.
QString standardtext(const Textwert& e);
QString standardtext(const Schalter& e);
QString standardtext(const Ganzzahl& e);
QString standardtext(const Kommazahl& e);
QString standardtext(const Auswahl& e);
QString standardtext(const Uhrzeit& e);
QString standardtext(const Eintrag& eintrag);

// Reading stored text. A whole number or decimal is read trimmed; nothing when the text is
// no such number.
std::optional<int> ganzzahl_aus(const QString& text);
std::optional<double> kommazahl_aus(const QString& text);
std::optional<QTime> uhrzeit_aus(const QString& text);

bool wert_aus(const Schalter& e, const std::optional<QString>& text);
int wert_aus(const Ganzzahl& e, const std::optional<QString>& text);
double wert_aus(const Kommazahl& e, const std::optional<QString>& text);
QString wert_aus(const Auswahl& e, const std::optional<QString>& text);
QTime wert_aus(const Uhrzeit& e, const std::optional<QString>& text);

// The stored form of a value. A word that is not one of the entry's words is a programming
// error (std::invalid_argument); nothing is clamped.
QString text(const Textwert& e, const QString& wert);
QString text(const Schalter& e, bool wert);
QString text(const Ganzzahl& e, int wert);
QString text(const Kommazahl& e, double wert);
QString text(const Auswahl& e, const QString& wert);
QString text(const Uhrzeit& e, const QTime& wert);

// Key and stored form together, for a set of values written at once.
template <class E, class W>
std::pair<QString, QString> paar(const E& e, const W& wert) {
  return {e.schluessel(), text(e, wert)};
}

}  // namespace einstellungstabelle

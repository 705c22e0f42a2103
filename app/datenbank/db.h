#pragma once
// The one store of the program: every datum lives in one SQLite file. Datenbank is the only
// handle on it; each topic's methods live in their own db_<topic>.cpp.
//
// Every writing method commits before it returns, except where a method says otherwise;
// closing does not commit. Time stamps are local ISO text to the second (zeit::stempel).
// Two prices differ when they differ by more than PREIS_TOLERANZ.

#include "einstellungstabelle.h"
#include "verbindung.h"
#include "price_parse.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

// A source row (table artikel) or any other row of the store.
using Quelle = Zeile;
class Kurzfeldtafel;
// Named column values handed to a writing method.
using Werte = std::map<QString, Wert>;

// One field of a source or a template. A row of table feld converts into it with
// Feld::aus_zeile; fallback selectors stay "not given" when the row holds none.
struct Feld {
  QString name;
  QString selektor;                          // CSS, "@key" of structured data, or empty
  std::optional<QStringList> selektor_alt;   // fallback selectors; nullopt = none given
  bool ist_preis = false;
  std::optional<QString> wert;               // the editor's value read on the live page

  static Feld aus_zeile(const Zeile& zeile);
  bool operator==(const Feld&) const = default;
};
using Feldsatz = std::vector<Feld>;

// The price line of one source with a price inside a Gruppe; lines sort by these members
// in this order.
struct Preiszeile {
  double brutto = 0.0;           // comparable gross price (raw × factor, to gross)
  QString shop;                  // shop identity of the address
  double roh = 0.0;              // raw price used (last price or the cheaper tier)
  double faktor = 1.0;
  QString basis;                 // effective basis, "netto" or "brutto"
  QString quell_basis;           // stored source basis, null as "auto"
  bool aktion = false;           // promotion and no tier price used
  bool staffel = false;          // a tier price was used
  QString staffelmenge;          // quantity text of the tier used
  price_parse::Staffeln staffeln;
  bool operator<(const Preiszeile& andere) const;
};

// The comparable values of one source with a price inside a Gruppe.
struct Quellwerte {
  double brutto = 0.0;
  double netto = 0.0;
  bool staffel = false;
  bool hat_staffel = false;
  QString staffelmenge;
  price_parse::Staffeln staffeln;
  bool aktion = false;
};

// The overview record of one own article (all sources of one own number).
struct Gruppe {
  QString eigene_nummer;
  QString bezeichnung, bereich, notiz, gebinde, shopnummer, verfuegbarkeit;
  std::optional<double> eigener_preis;
  QString vk_preisbasis = QStringLiteral("brutto");
  double mwst_satz = 19.0;
  std::optional<double> eigener_preis_brutto;
  std::vector<Quelle> quellen;
  std::vector<qint64> ids;
  int anzahl_quellen = 0;
  std::vector<Preiszeile> preise;          // status "ok" with a price, in source order
  std::vector<Preiszeile> preise_letzte;   // every source with a price, in source order
  int mit_preis = 0;
  int mit_letztem_preis = 0;
  bool preis_veraltet = false;
  std::optional<double> bester_preis;
  QString bester_shop;
  std::optional<double> hoechster_preis;
  std::optional<double> spanne;
  std::optional<double> bester_netto;
  std::optional<double> hoechster_netto;
  bool bester_aktion = false;
  bool aktion_irgendwo = false;
  bool bester_staffel = false;
  QString beste_staffelmenge;
  price_parse::Staffeln beste_staffeln;
  bool umgerechnet = false;
  bool steuer_umgerechnet = false;
  std::optional<double> abstand;
  std::optional<double> abstand_prozent;
  std::optional<int> position;
  bool geaendert = false;
  bool wichtig = false;
  std::map<qint64, Quellwerte> _quell_werte;
};

// The master data shared by the sources of one own number.
struct Stammdaten {
  QString eigene_nummer;
  QString bezeichnung, bereich, notiz, ean, marke, hersteller_nr, inhalt, bild_url;
  std::optional<double> eigener_preis;
  QString vk_preisbasis = QStringLiteral("brutto");
  double mwst_satz = 19.0;
  int mwst_auto = 1;
  bool wichtig = false;
  std::vector<qint64> ids;
};

// What the bulk price dialog starts from: the groups of the chosen sources and, per value,
// the value all their sources share (nullopt when they differ or nothing was chosen).
struct Preisangabenauswahl {
  QStringList nummern;
  std::vector<qint64> ids;
  std::optional<QString> vk_preisbasis;
  std::optional<double> mwst_satz;
  std::optional<QString> quell_preisbasis;
};

// The arguments of artikel_anlegen; number, name and address are required.
struct Quellangaben {
  QString eigene_nummer;
  QString bezeichnung;
  QString url;
  int warte_ms = 0;
  std::optional<Feldsatz> felder;
  QString bereich;
  QString browserprofil = QStringLiteral("Standard");
  std::optional<double> eigener_preis;
  QString notiz, ean, marke, hersteller_nr, inhalt;
  std::optional<double> faktor = 1.0;
  QString bild_url;
  bool wichtig = false;
  QString vk_preisbasis = QStringLiteral("brutto");
  std::optional<double> mwst_satz = 19.0;
  QString quell_preisbasis = QStringLiteral("auto");
};

// Evidence of one price change, built by the query run.
struct Preisbeleg {
  std::optional<double> alter_preis;
  std::optional<double> neuer_preis;
  std::optional<double> aenderung_prozent;
  QString waehrung, titel, url, text;
  QByteArray bild;  // JPEG
};

struct Belegplatz {
  qint64 eintraege = 0;
  qint64 bilder = 0;
  qint64 bytes = 0;
};

// The dictionary of one kind: short form to long form.
using Woerterbuch = std::map<QString, QString>;
// One row of table shop_suche with all its columns: how a shop is searched and its retailer data.
using Suchvorlage = Zeile;

// Sizes in bytes of the store file with its "-wal" and "-shm" companions, before and after
// compaction; frei is never negative.
struct Platzbericht {
  qint64 vorher = 0;
  qint64 nachher = 0;
  qint64 frei = 0;
};
// Table name to rows deleted by the wipe; a table missing from the file is missing here.
using Loeschbericht = std::map<QString, qint64>;

// ---- shop templates and variants: records (db_vorlagen.cpp, db_varianten.cpp) ----
// The shop template of a domain (table shop_vorlage) with the shop's source count.
struct Vorlage {
  QString domain;
  QString felder_json;
  QString geaendert_am;
  qint64 artikel = 0;   // sources of the domain
  Feldsatz felder;      // empty when the stored JSON is unreadable
};

// One named variant of a shop's template (table vorlage_variante).
struct Variante {
  qint64 id = 0;
  QString domain;
  QString name;
  QString art;
  QString felder_json;
  std::optional<qint64> herkunft_id;
  QString herkunft_nr;
  QString herkunft_url;
  QString angelegt_am;
  QString geaendert_am;
  Feldsatz felder;      // empty when the stored JSON is unreadable
  qint64 artikel = 0;   // sources of the domain whose vorlage_name is this name
};

// One shop of the variant overview.
struct Shopeintrag {
  QString domain;
  qint64 artikel = 0;
  std::vector<Variante> varianten;
  qint64 offen = 0;
  qint64 ungeprueft = 0;
};

struct Domainzahlen {
  qint64 gesamt = 0;
  qint64 eingerichtet = 0;
  qint64 offen = 0;
};

// One group of look-alike variants that merge into the variant `ziel`.
struct Zusammenfuehrungsgruppe {
  QString art;               // "einzel" or "staffel"
  QString ziel;
  QStringList namen;         // first member first, then in joining order
  QStringList entfernen;     // namen without ziel
  qint64 artikel = 0;        // sources of all members
  Feldsatz felder;           // merged, with the image field
  QStringList nachweis;      // matching roles among preis, staffelpreis, staffelmenge, bezeichnung, nummer
};
using Zusammenfuehrungsplan = std::vector<Zusammenfuehrungsgruppe>;

struct Zusammenfuehrungsergebnis {
  qint64 gruppen = 0;   // groups handed in, skipped ones included
  qint64 entfernt = 0;  // variants deleted
  qint64 artikel = 0;   // sources moved to a surviving variant
};

// ---- reliability, market position, own tiers and price history: records (db_auswertungen.cpp, db_verlauf.cpp) ----
// Reliability of one shop (a domain with attempts, or "unbekannt").
struct Shopzuverlaessigkeit {
  QString shop;
  qint64 gesamt = 0;
  qint64 ok = 0;
  qint64 auffaellig = 0;
  qint64 fehler = 0;
  double quote = 0.0;   // ok × 100 / gesamt, one decimal
  QString letzte;       // newest attempt
  qint64 artikel = 0;   // distinct sources with attempts
  QString hauptgrund;   // most frequent error text, "" without errors
};

// The attempts of one day.
struct Zuverlaessigkeitstag {
  QString tag;  // yyyy-MM-dd
  qint64 gesamt = 0;
  qint64 ok = 0;
  qint64 auffaellig = 0;
  qint64 fehler = 0;
  double quote = 0.0;
};

struct Fehlergrund {
  QString grund;
  qint64 anzahl = 0;
};

struct Zuverlaessigkeitsergebnis {
  qint64 gesamt = 0;
  qint64 ok = 0;
  qint64 auffaellig = 0;
  qint64 fehler = 0;
  std::optional<double> quote;  // none without attempts
  qint64 artikel = 0;           // active sources within the filters
  qint64 ohne_pruefung = 0;     // of them without an attempt in the period
  QString letzte;               // newest attempt, "" without
  std::vector<Shopzuverlaessigkeit> shops;     // quote ascending, attempts descending, shop
  std::vector<Zuverlaessigkeitstag> trend;     // ascending by day
  std::vector<Fehlergrund> fehlergruende;      // count descending, then text
};

// An own article that could not be compared; bereich "—" when empty.
struct Gruppenhinweis {
  QString eigene_nummer;
  QString bezeichnung;
  QString bereich;
};

struct Marktpositionsdetail {
  QString eigene_nummer;
  QString bezeichnung;
  QString bereich;                  // "—" when empty
  double eigener_preis = 0.0;       // gross
  double eigener_preis_eingabe = 0.0;  // as entered, in vk_preisbasis
  QString vk_preisbasis = QStringLiteral("brutto");
  double mwst_satz = 19.0;
  double markt_min = 0.0;
  double markt_median = 0.0;
  double markt_max = 0.0;
  double abstand = 0.0;                  // own gross price minus median
  std::optional<double> abstand_prozent;  // none when the median is 0
  QString lage;                          // "darunter", "marktgleich" or "darueber"
  qint64 position = 1;                   // 1 + market prices strictly below the own price
  qint64 marktpreise = 0;
};

struct Bereichsposition {
  QString bereich;  // "—" when empty
  qint64 vergleichbar = 0;
  qint64 darunter = 0;
  qint64 marktgleich = 0;
  qint64 darueber = 0;
  std::optional<double> abstand_prozent;  // mean, one decimal
};

struct Marktpositionsergebnis {
  qint64 artikel = 0;  // groups in the area filter, whatever the shop filter
  qint64 vergleichbar = 0;
  qint64 ohne_vk = 0;
  qint64 ohne_markt = 0;
  std::vector<Gruppenhinweis> ohne_vk_details;     // group order; a group may stand in both
  std::vector<Gruppenhinweis> ohne_markt_details;
  qint64 darunter = 0;
  qint64 marktgleich = 0;
  qint64 darueber = 0;
  std::optional<double> abstand_prozent;  // mean over the comparable groups, one decimal
  std::vector<Bereichsposition> bereiche;     // |percentage| descending, then area folded
  std::vector<Marktpositionsdetail> details;  // |percentage| descending, then own number folded
};

// One own tier as a dialog or an import hands it in; eigene_staffel_setzen reads the values.
struct Staffelstufe {
  Wert ab_menge;
  Wert preis;
};

// One stored own tier, in the basis of the own selling price.
struct Eigenstufe {
  qint64 ab_menge = 0;
  double preis = 0.0;
  bool operator==(const Eigenstufe&) const = default;
};
using Eigenstaffel = std::vector<Eigenstufe>;  // ascending by quantity

// One point of a price series: a reading with a price.
struct Preispunkt {
  QDateTime zeit;                 // local
  double preis = 0.0;             // comparable gross price (the tier price when one was used)
  bool aktion = false;
  std::optional<double> staffel;  // the tier price when it replaced the regular price
};
using Preisreihe = std::vector<Preispunkt>;       // ascending by time
using Preisreihen = std::map<QString, Preisreihe>;  // series name to series

struct Spanne {
  double min = 0.0;
  double max = 0.0;
  double schnitt = 0.0;
  qint64 anzahl = 0;
  double aktuell = 0.0;  // price of the last point
};

// Module-level functions and constants of the store that need no open store.
namespace db {

inline constexpr double PREIS_TOLERANZ = 0.0001;
inline constexpr auto PRODUKTBILD_NAME = "Produktbild";

// The 46 settings seeded at every opening, in seeding order: key and default text of the
// settings table's GESAET().
const std::vector<std::pair<QString, QString>>& STANDARD_EINSTELLUNGEN();
// The fields the field choice offers, with their price flag.
const std::vector<std::pair<QString, bool>>& FELD_VORSCHLAEGE();
// Shop identities whose prices are net.
const QStringList& NETTO_DOMAINS();

QString data_dir();
QString lokal_dir();
QString domain_von(const QString& url);

// domain_von for many addresses in one pass: the identity depends on the host alone, and the
// sources of one shop share it, so each scheme and authority is read once.
class Shopkennungen {
 public:
  QString von(const QString& url);

 private:
  // Looked up by a view of the address, so a known head costs no copy.
  struct Streuung {
    using is_transparent = void;
    std::size_t operator()(QStringView t) const { return qHash(t); }
  };
  struct Gleich {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
  };
  std::unordered_map<QString, QString, Streuung, Gleich> _kennungen;
};

QString effektive_preisbasis(const QString& basis = QStringLiteral("auto"), const QString& url = {});
// The rate is a stored value: null or empty counts as 0 %, a text that is no number as 19 %.
std::optional<double> preis_als_brutto(std::optional<double> preis, const QString& basis = QStringLiteral("brutto"),
                                       const Wert& mwst_satz = Wert(19.0), const QString& url = {});
std::optional<double> preis_als_netto(std::optional<double> preis, const QString& basis = QStringLiteral("brutto"),
                                      const Wert& mwst_satz = Wert(19.0), const QString& url = {});

// A database file from outside held against the schema the store makes, before the program
// takes it as its own (a handover package, a restored backup): the tables no backup lacks, the
// columns, keys and references that the upgrade cannot add, and what the store never makes
// itself — triggers and views, which would run on the store's own writes, and tables of a
// schema name whose checks, generated or unknown mandatory columns would refuse those writes.
struct Schemabefund {
  QStringList fehlende_tabellen;  // of PFLICHT_TABELLEN
  QStringList fehlende_spalten;   // "tabelle.spalte", or "tabelle(a, b)" for a missing key
  bool fremder_aufbau = false;
  bool trigger_oder_sichten = false;
  bool passt() const {
    return fehlende_tabellen.isEmpty() && fehlende_spalten.isEmpty() && !fremder_aufbau && !trigger_oder_sichten;
  }
};
const QStringList& PFLICHT_TABELLEN();
// Reads the schema only; `datei` may be opened read-only.
Schemabefund schema_pruefen(Verbindung& datei);

bool ist_produktbild_feld(const Feld& feld);
Feldsatz nutzfelder(const Feldsatz& felder);
bool hat_eingerichtete_nutzfelder(const Feldsatz& felder);
Feldsatz produktbild_ergaenzen(const Feldsatz& felder);

}  // namespace db

class Datenbank {
 public:
  // Opens (creating, upgrading and seeding) the file at `pfad`, or at _datenbankpfad().
  explicit Datenbank(const std::optional<QString>& pfad = std::nullopt);
  ~Datenbank();
  Datenbank(const Datenbank&) = delete;
  Datenbank& operator=(const Datenbank&) = delete;

  QString pfad;
  Verbindung con;
  int wiederhergestellte_preise = 0;
  int wiederhergestellte_feldwerte = 0;

  // ---- file, schema and opening (db_oeffnen.cpp) ----
  static QString _datenbankpfad();
  int woerterbuch_grundstock();
  int woerterbuch_zuruecksetzen(bool nur_fehlende = false);
  int letzte_werte_wiederherstellen();

  // ---- settings (db_einstellungen.cpp) ----
  // Through their entry of the settings table: the value in its type, the entry's default
  // when the row is missing (and for numbers, times and words also when the text is not one).
  QString einstellung(const einstellungstabelle::Textwert& e);
  bool einstellung(const einstellungstabelle::Schalter& e);
  int einstellung(const einstellungstabelle::Ganzzahl& e);
  double einstellung(const einstellungstabelle::Kommazahl& e);
  QString einstellung(const einstellungstabelle::Auswahl& e);
  QTime einstellung(const einstellungstabelle::Uhrzeit& e);
  QString einstellung(const einstellungstabelle::Familie& f, const QString& zusatz);
  // The stored text as it stands (the default's text when the row is missing), for a reader
  // that tells the user about a damaged value instead of taking the default.
  template <class E>
  QString einstellung_text(const E& e) {
    return einstellung(e.schluessel(), einstellungstabelle::standardtext(e));
  }
  void einstellung_setzen(const einstellungstabelle::Textwert& e, const QString& wert);
  void einstellung_setzen(const einstellungstabelle::Schalter& e, bool wert);
  void einstellung_setzen(const einstellungstabelle::Ganzzahl& e, int wert);
  void einstellung_setzen(const einstellungstabelle::Kommazahl& e, double wert);
  void einstellung_setzen(const einstellungstabelle::Auswahl& e, const QString& wert);
  void einstellung_setzen(const einstellungstabelle::Uhrzeit& e, const QTime& wert);
  void einstellung_setzen(const einstellungstabelle::Familie& f, const QString& zusatz, const QString& wert);
  // Key and stored text (einstellungstabelle::paar) written in one transaction: all or none.
  void einstellungen_setzen(const std::vector<std::pair<QString, QString>>& werte);
  // By key, for keys the caller holds as data (a package, a diagnosis list) and for the
  // tests, which write stored forms as they stand.
  QString einstellung(const QString& schluessel, const QString& standard = {});
  // `standard` when the setting is missing, empty or no whole number.
  int einstellung_ganz(const QString& schluessel, int standard);
  // One setting read from the store file at `pfad`, opened read-only; none when it is absent.
  static std::optional<QString> einstellung_aus_datei(const QString& pfad, const QString& schluessel);
  void einstellung_setzen(const QString& schluessel, const Wert& wert);

  // ---- sources and fields (db_quellen.cpp) ----
  std::vector<Quelle> alle_artikel();
  std::optional<Quelle> artikel(qint64 artikel_id);
  std::optional<Quelle> artikel_nach_nummer(const QString& nummer, std::optional<qint64> ausser_id = std::nullopt);
  std::vector<Quelle> quellen_der_nummer(const QString& nummer, std::optional<qint64> ausser_id = std::nullopt);
  qint64 anzahl_artikel();
  std::optional<Feldsatz> vorlage_fuer_domain(const QString& domain);
  qint64 artikel_anlegen(const Quellangaben& angaben);
  void artikel_aktualisieren(qint64 artikel_id, const std::optional<Feldsatz>& felder, const Werte& werte);
  void artikel_daten_zuruecksetzen(qint64 artikel_id);
  void artikel_loeschen(qint64 artikel_id);
  std::vector<Zeile> felder(qint64 artikel_id);
  void felder_ersetzen(qint64 artikel_id, const Feldsatz& liste, bool sofort_sichern = true);
  std::map<qint64, std::map<QString, QString>> _felder_kurz(const QStringList& namen);
  // A column of a row, or `standard` when the row lacks it (an older file) or it is null.
  static Wert _wert(const Zeile& zeile, const QString& name, const Wert& standard = {});

  // ---- article groups, master data and bulk price settings (db_gruppen.cpp) ----
  // Without a list: every source of the store. A list handed over as an rvalue is moved into the
  // groups; a list lent is copied there.
  std::vector<Gruppe> gruppen_uebersicht(const std::optional<std::vector<Quelle>>& artikel_liste = std::nullopt);
  std::vector<Gruppe> gruppen_uebersicht(const std::vector<Quelle>& artikel_liste);
  std::vector<Gruppe> gruppen_uebersicht(std::vector<Quelle>&& artikel_liste);
  double _mwst_effektiv(const Zeile& eintrag);
  double _mwst_effektiv(const Stammdaten& eintrag);
  std::optional<Stammdaten> gruppen_stammdaten(const QString& eigene_nummer);
  // Throws Meldungsfehler with the German message when the number is empty or taken.
  qint64 gruppen_stammdaten_setzen(const QString& alte_nummer, const Werte& werte);
  qint64 gruppen_stammdaten_teilsetzen(const QString& eigene_nummer, const Werte& werte);
  Preisangabenauswahl preisangaben_auswahl(const std::vector<qint64>& artikel_ids);
  qint64 preisangaben_gruppen_setzen(const QStringList& eigene_nummern, const std::optional<QString>& vk_preisbasis,
                                     const std::optional<double>& mwst_satz,
                                     const std::optional<QString>& quell_preisbasis);
  qint64 eigenen_preis_setzen(const std::vector<qint64>& artikel_ids, std::optional<double> preis);
  qint64 gruppen_prioritaet_setzen(const QString& eigene_nummer, bool wichtig);
  QStringList alle_bereiche();
  qint64 anzahl_gruppen();

  // ---- field values and query results (db_ergebnisse.cpp) ----
  bool feldwert_speichern(qint64 feld_id, const std::optional<QString>& wert, std::optional<double> zahl,
                          const QString& status);  // does not commit
  bool staffelwerte_automatisch_speichern(qint64 artikel_id, const QString& preise,
                                          const QString& mengen);  // does not commit
  void selektor_heilen(qint64 feld_id, const QString& neuer_hauptweg);
  void bildadresse_setzen(qint64 artikel_id, const QString& adresse);  // does not commit
  QStringList alle_feldnamen();
  // `werte`: field name to text read, in the caller's order (an empty list gives NULL).
  void ergebnis_speichern(qint64 artikel_id, std::optional<double> preis, const QString& waehrung,
                          const QString& rohtext, const QString& status,
                          const std::vector<std::pair<QString, QString>>& werte = {}, bool feld_geaendert = false,
                          bool aktion = false, std::optional<double> streichpreis = std::nullopt,
                          const QString& aktion_text = {}, bool staffel = false);

  // ---- price evidence (db_belege.cpp) ----
  static constexpr qint64 BELEG_BILD_MAX = 3145728;
  qint64 preisbeleg_speichern(qint64 artikel_id, const Preisbeleg& beleg, int hoechstens = 10, int speicher_mb = 250);
  std::vector<Zeile> preisbelege(qint64 artikel_id, int limit = 50);
  qint64 preisbelege_anzahl(const std::vector<qint64>& artikel_ids);
  QString preisbeleg_bildpfad(const std::optional<Zeile>& eintrag);
  Belegplatz preisbelege_platz();
  qint64 preisbelege_loeschen(std::optional<qint64> artikel_id = std::nullopt, bool sofort_sichern = true);
  QString _preisbeleg_ordner();
  void _preisbeleg_datei_entfernen(const QString& name);
  void _preisbelege_kuerzen(qint64 artikel_id, int hoechstens);
  void _preisbeleg_bildgrenze(int speicher_mb);

  // ---- store maintenance: detached pairs, optimise, wipe, close (db_pflege.cpp) ----
  // Pairs (shop identity, profile name) the user detached on the retailers page.
  std::set<std::pair<QString, QString>> geloeste_zuordnungen();
  void zuordnung_loesen(const QString& shop, const QString& profil, bool geloest = true);
  // Commits what is pending, refreshes the planner statistics and rebuilds the file.
  Platzbericht datenbank_optimieren();
  // Empties every table of user data; the file stays open and usable.
  Loeschbericht alles_loeschen(bool auch_einstellungen = true);
  // Refreshes the planner statistics and closes without committing; idempotent.
  void schliessen();

  // ---- browser profiles, dictionary, search templates, hit decisions (db_profile.cpp) ----
  // A profile folder as stored: a plain "browser" or "browser_" + [A-Za-z0-9_]; anything
  // else reads as "browser", so no stored value is ever joined as a path.
  static QString sicherer_profilordner(const QString& ordner);
  std::vector<Zeile> profile();  // every row plus column artikel; "Standard" first
  QStringList profilnamen();
  // Profile name → its folder as the browser layer takes it, each folder checked as above.
  std::map<QString, QString> profilordner_zuordnung();
  QString profil_ordner(const QString& name);
  std::pair<bool, QString> profil_anlegen(const QString& name, const QString& beschreibung = {});
  // Also removes the profile's folder, or leaves it listed for profilordner_aufraeumen.
  std::pair<bool, QString> profil_loeschen(const QString& name);
  bool profil_umbenennen(const QString& alt, const QString& neu);
  void profil_notiz_setzen(const QString& name, const QString& text);
  qint64 artikel_profil_setzen(const std::vector<qint64>& artikel_ids, const QString& name);
  static QString profil_von(const Zeile& quelle);
  static QString profil_von(const Werte& quelle);
  // Removes the folders of deleted profiles that could not go at once (the browser held
  // them). Call at start before the browser layer opens any profile; returns how many went.
  int profilordner_aufraeumen();
  // Notes profile folders on disk for removal; "browser" and folders of existing profiles are never noted.
  void _profilordner_vormerken(const QStringList& ordner);
  // Removes one profile folder directly inside the data folder; true when it is gone.
  static bool _profilordner_entfernen(const QString& ordner);
  static QString _profilordner_pfad(const QString& ordner);

  Woerterbuch woerterbuch(const std::optional<QString>& art = std::nullopt);
  std::vector<Zeile> woerterbuch_eintraege(const QString& suchtext = {});
  std::pair<bool, QString> abkuerzung_setzen(const QString& kurz, const QString& lang,
                                             const QString& art = QStringLiteral("abkuerzung"));
  void abkuerzung_loeschen(const QString& kurz, const QString& art = QStringLiteral("abkuerzung"));
  std::pair<qint64, qint64> abkuerzungen_anzahl();  // (all entries, own entries)

  // `werte`: the search columns by name; other names are ignored, a missing or null value
  // takes the column's default. `eigen` marks the row as the user's own in the same write, so
  // the catalogue's seeding never puts its own search address back; false leaves the flag.
  bool suchvorlage_speichern(const QString& domain, const Werte& werte = {}, bool eigen = false);
  std::optional<Suchvorlage> suchvorlage_holen(const QString& domain);
  std::vector<Suchvorlage> suchvorlagen();
  bool haendler_setzen(const QString& domain, const std::optional<QString>& name = std::nullopt,
                       const std::optional<QString>& such_url = std::nullopt,
                       std::optional<bool> gross = std::nullopt, std::optional<bool> eigen = std::nullopt,
                       std::optional<bool> im_vergleich = std::nullopt);
  std::vector<Zeile> haendler_liste();
  void haendler_loeschen(const QString& domain);
  void suchvorlage_loeschen(const QString& domain);

  // `punkte` is cut to a whole number toward zero; null or no number counts 0.
  void match_merken(const QString& eigene_nummer, const QString& domain, const QString& url,
                    const QString& entscheidung, const QString& titel = {}, const Wert& punkte = 0);
  std::map<QString, QString> match_entscheidungen(const QString& eigene_nummer,
                                                  const std::optional<QString>& domain = std::nullopt);
  void match_vergessen(const QString& eigene_nummer, const std::optional<QString>& domain = std::nullopt);

  // ---- shop templates and variants (db_vorlagen.cpp) ----
  // Template JSON: the slim field set (with the image field) as written to felder_json.
  static QString vorlage_json(const Feldsatz& felder);
  // Reads template JSON; nullopt when it is unreadable (not a list of objects).
  static std::optional<Feldsatz> vorlage_lesen(const QString& json);
  void vorlage_speichern(const QString& domain, const Feldsatz& felder, bool sofort_sichern = true);
  std::optional<Feldsatz> vorlage_holen(const QString& domain);
  std::vector<Vorlage> alle_vorlagen();
  void vorlage_loeschen(const QString& domain);
  static QString art_erkennen(const Feldsatz& felder);
  // `herkunft`: the source row the variant was made on. Returns the stored name, or empty
  // text when the domain or the field set is empty.
  QString variante_speichern(const QString& domain, const QString& name, const Feldsatz& felder,
                             const std::optional<QString>& art = std::nullopt,
                             const std::optional<Zeile>& herkunft = std::nullopt, bool sofort_sichern = true);
  std::vector<Variante> varianten(const QString& domain);
  std::optional<Feldsatz> variante_holen(const QString& domain, const QString& name);
  // Deleting a variant that is not stored changes nothing.
  void variante_loeschen(const QString& domain, const QString& name);
  // False (and nothing changed) for a blank or unchanged new name, a taken name, or an old
  // name that is not stored.
  bool variante_umbenennen(const QString& domain, const QString& alt, const QString& neu);
  // `sofort_sichern` false leaves the commit to the caller, so several writes form one step.
  void artikel_variante_merken(qint64 artikel_id, const std::optional<QString>& name, bool geprueft = true,
                               bool sofort_sichern = true);
  void artikel_variante_offen_markieren(qint64 artikel_id, bool sofort_sichern = true);
  // `felder`: default the source's stored fields.
  bool artikel_einrichtung_offen(const std::optional<Zeile>& artikel,
                                 const std::optional<Feldsatz>& felder = std::nullopt);
  std::vector<Shopeintrag> variantenuebersicht();
  bool varianten_nachziehen(const QString& domain);
  std::vector<Quelle> artikel_mit_domain(const QString& domain);
  Domainzahlen domain_uebersicht(const QString& domain);
  // Rolls back and rethrows on a database error, so no target is left half replaced.
  qint64 vorlage_anwenden(const QString& domain, bool nur_leere = true);
  std::vector<std::pair<QString, qint64>> alle_domains();

  // ---- variant fingerprints and merging (db_varianten.cpp) ----
  static QStringList _feld_wege(const Feld& feld);
  static QString _selektor_signatur(const QString& weg);
  static QString _technische_feldrolle(const Feld& feld);
  static QString _technische_variantenart(const Variante& variante);
  static std::map<QString, std::set<QString>> _rollen_signaturen(const Variante& variante);
  static std::pair<bool, QStringList> _varianten_technisch_aehnlich(const Variante& a, const Variante& b);
  // One field per technical role and field name; nullopt when a variant holds two fields of
  // one role and name, which merging would fold into one.
  static std::optional<Feldsatz> _variantenfelder_vereinen(const std::vector<Variante>& varianten,
                                                           const QString& ziel);
  Zusammenfuehrungsplan varianten_zusammenfuehrungsplan(const QString& domain);
  // One transaction for all groups: a database error undoes every group and is rethrown.
  Zusammenfuehrungsergebnis varianten_zusammenfuehren(const QString& domain,
                                                      const std::optional<Zusammenfuehrungsplan>& gruppen = std::nullopt);

  // ---- restore of a backup (db_oeffnen.cpp) ----
  // After a backup's content has been copied into `con`: runs the opening steps (tables,
  // upgrade, seeding, repair of last values) on it, so the running program never writes to
  // columns an older file lacks. Commits.
  void nach_wiederherstellung();

  // ---- reliability and market-position evaluations (db_auswertungen.cpp) ----
  // Read-only. An empty filter filters nothing; a period of 0 or none covers the whole history.
  Zuverlaessigkeitsergebnis zuverlaessigkeit_auswerten(std::optional<int> seit_tagen = 30, const QString& bereich = {},
                                                       const QString& domain = {}, const QString& profil = {});
  Marktpositionsergebnis marktposition_auswerten(const QString& bereich = {}, const QString& domain = {},
                                                 const QString& profil = {});
  qint64 anzahl_geaendert();
  // No ids or an empty list clears the mark of every source.
  void aenderungen_quittieren(const std::optional<std::vector<qint64>>& artikel_ids = std::nullopt);

  // ---- own tier prices and price history (db_verlauf.cpp) ----
  Eigenstaffel eigene_staffel_holen(const QString& eigene_nummer);
  std::map<QString, Eigenstaffel> alle_eigene_staffel();
  void eigene_staffel_setzen(const QString& eigene_nummer, const std::vector<Staffelstufe>& stufen);
  // Periods: none or 0 reads the whole history.
  Preisreihen verlauf_einzeln(qint64 artikel_id, std::optional<int> seit_tagen = std::nullopt);
  Preisreihen verlauf_gruppe(const QString& eigene_nummer, std::optional<int> seit_tagen = std::nullopt);
  std::map<QString, Spanne> spanne_auswerten(const QString& eigene_nummer, std::optional<int> seit_tagen = 56);
  // `felder`: the editor's field list with the values read on the live page.
  void erstwerte_uebernehmen(qint64 artikel_id, const Feldsatz& felder);
  // None or 0 (or less) keeps every row.
  void verlauf_kuerzen(qint64 artikel_id, std::optional<qint64> hoechstens);
  std::vector<Zeile> verlauf(qint64 artikel_id, qint64 limit = 200);
  // The newest history time with a price per source of `artikel_ids`; one without any is left out.
  std::map<qint64, QString> zuletzt_mit_preis(const std::vector<qint64>& artikel_ids);

  // ---- what the handover package reads and writes (db_paket.cpp; nothing commits) ----
  // `werte`: columns of table artikel named by the caller's code, never by data.
  void quellspalten_setzen(qint64 artikel_id, const Werte& werte);
  void feldstand_setzen(qint64 feld_id, const Wert& letzter_wert, const Wert& letzte_zahl, const Wert& vorheriger_wert,
                        const Wert& vorherige_zahl, const Wert& letzter_status);
  bool verlaufszeile_vorhanden(qint64 artikel_id, const QString& zeitpunkt, const Wert& preis, const Wert& status);
  void verlaufszeile_einfuegen(qint64 artikel_id, const QString& zeitpunkt, const Wert& preis, const Wert& waehrung,
                               const Wert& rohtext, const Wert& status, const Wert& werte_json, bool aktion);
  bool preisbeleg_vorhanden(qint64 artikel_id, const QString& zeitpunkt, double neuer_preis);
  void preisbeleg_datieren(qint64 beleg_id, const QString& zeitpunkt);
  bool vk_zeile_vorhanden(const QString& eigene_nummer, const QString& zeitpunkt, const Wert& vk, const Wert& basis);
  void vk_zeile_einfuegen(const QString& eigene_nummer, const QString& zeitpunkt, const Wert& vk, const Wert& basis);
  // The selling-price history of an own number (compared trimmed, case-insensitive), oldest first.
  std::vector<Zeile> vk_verlauf(const QString& eigene_nummer, qint64 hoechstens);
  // Every row of table einstellungen by key.
  std::vector<Zeile> alle_einstellungen();

  // ---- reads of the cockpits, reports, services and the list ----
  // (db_verlauf.cpp) The "ok" readings with a price of active sources by source and time
  // (id, artikel_id, preis, whether it lies in the period from `seit` to `bis`).
  std::vector<Zeile> preislesungen(const QString& seit, const QString& bis, bool seit_inklusive);
  // The history rows of `verlauf_ids` with their sources' columns, by time, own number and id.
  std::vector<Zeile> lesungen_mit_quellen(const std::vector<qint64>& verlauf_ids);
  // "ok" readings with a price above 0 from `beginn` on (artikel_id, zeitpunkt, preis), by
  // source, time and id.
  std::vector<Zeile> gueltige_lesungen_seit(const QString& beginn);
  // (db_quellen.cpp) id, url, bereich and browserprofil of every active source.
  std::vector<Zeile> aktive_quellen_kurz();
  // The distinct browser profiles of the sources whose address contains `teil`.
  QStringList browserprofile_mit_adresse(const QString& teil);
  // Ids of the sources without a field that surely can be read (a printable ASCII name other
  // than the image field's and a selector with a printable non-blank ASCII character), and
  // those sources' fields (artikel_id, name, selektor).
  std::set<qint64> quellen_ohne_sicheres_feld();
  std::vector<Zeile> felder_ohne_sicheres_feld();
  // (db_gruppen.cpp) The list's field columns of every source in field order; the field
  // counts per source (artikel_id, count, set up); the search's columns of every or one source.
  std::vector<Zeile> listenfelder();
  std::vector<Zeile> feldzahlen();
  std::vector<Zeile> suchfelder(std::optional<qint64> artikel_id = std::nullopt);
  // (db_pflege.cpp) The store file's size by its pages; row counts of fields and history.
  qint64 seitengroesse_gesamt();
  qint64 anzahl_felder();
  qint64 anzahl_verlaufszeilen();
  // Compacts the store file at `pfad` (a copy nobody else has open).
  static void verdichten(const QString& pfad);
  // (db_vorlagen.cpp) Clears the retailer's search address (haendler_setzen never does).
  void such_url_leeren(const QString& domain);
  // The lowest tier price of one history row's values as a comparable gross price, or none.
  static std::optional<double> _staffel_aus_json(const Wert& werte_json, double faktor, const QString& basis,
                                                 double mwst, const QString& url);

 private:
  // The short fields of the group overview, kept while the store stays as it is.
  std::shared_ptr<const Kurzfeldtafel> _kurzfelder;
  Verbindung::Stand _kurzfelder_stand;

  // Create, upgrade, seed and repair: what every opening (and a restore) runs.
  void _oeffnungsschritte();
  void _tabellen_anlegen();
  void _nachruesten();
};

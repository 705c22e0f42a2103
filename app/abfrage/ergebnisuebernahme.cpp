// The run's acceptance rule for one source's result: the jump check against the last price
// and its references, healing of fallbacks, the source's price and status, automatic tiers,
// promotions, evidence, the product image address and the run's tally.

#include "ergebnisuebernahme.h"

#include <QUrl>

#include <cmath>
#include <map>

#include "jsontext.h"
#include "laufbuch.h"
#include "runner.h"
#include "texte.h"
#include "zahltext.h"

using namespace Qt::StringLiterals;

namespace ergebnisuebernahme {

namespace {

// Binary fractions of cent amounts miss their boundaries by a few ulps (0.70 → 0.91 gives
// 30.00000000000001 %); a tolerance far below any real price step keeps exact cases exact.
constexpr double RUNDUNG = 1e-9;
constexpr qsizetype BILDADRESSE_MAX = 2000;

bool ist_preisfeld(const Zeile& feld) { return feld.ganz(u"ist_preis"_s).value_or(0) != 0; }

// The texts read under each field name in the source's newest history row.
std::map<QString, QString> letzte_verlaufswerte(Datenbank& db, qint64 artikel_id) {
  std::map<QString, QString> werte;
  const std::vector<Zeile> zeilen = db.verlauf(artikel_id, 1);
  if (zeilen.empty()) return werte;
  const std::optional<nlohmann::ordered_json> json = jsontext::lesen(zeilen.front().text(u"werte_json"_s));
  if (!json || !json->is_object()) return werte;
  for (const auto& [name, wert] : json->items())
    if (wert.is_string()) werte[texte::aus_utf8(name)] = texte::aus_utf8(wert.get<std::string>());
  return werte;
}

// The amount of a text read for a price field: structured data read as a plain number.
std::optional<double> betrag_von(const QString& text, const QString& selektor) {
  if (texte::trimmen(selektor).startsWith(u'@')) return price_parse::zahl_aus_daten(text);
  return price_parse::find_price(text).betrag;
}

// What confirms a jump of one price field: the page's tier prices, the field's and the
// source's previous values, and the value this field's held jump read last time (a jump
// refused last time and read again now is a real change). The history is read once per
// source, before this run's row exists.
class Bezuege {
 public:
  Bezuege(Datenbank& db, qint64 artikel_id, const Quelle& quelle, const std::optional<Zusatzeintrag>& zusatz)
      : _db(db), _artikel_id(artikel_id), _frueherer_preis(Datenbank::_wert(quelle, u"vorheriger_preis"_s).zahl()) {
    if (!zusatz) return;
    for (const price_parse::Staffel& stufe : price_parse::staffeln_aus_text(zusatz->staffelpreis, zusatz->staffelmenge))
      _staffeln.push_back(stufe.preis);
  }

  std::vector<double> fuer(const Zeile& feld) {
    std::vector<double> bezuege = _staffeln;
    if (const auto vorher = Datenbank::_wert(feld, u"vorherige_zahl"_s).zahl()) bezuege.push_back(*vorher);
    if (_frueherer_preis) bezuege.push_back(*_frueherer_preis);
    if (feld.text(u"letzter_status"_s) == PRUEFEN) {
      if (!_vorige_werte) _vorige_werte = letzte_verlaufswerte(_db, _artikel_id);
      if (const auto alt = _vorige_werte->find(feld.text(u"name"_s)); alt != _vorige_werte->end())
        if (const auto betrag = betrag_von(alt->second, feld.text(u"selektor"_s))) bezuege.push_back(*betrag);
    }
    return bezuege;
  }

 private:
  Datenbank& _db;
  qint64 _artikel_id;
  std::optional<double> _frueherer_preis;
  std::vector<double> _staffeln;
  std::optional<std::map<QString, QString>> _vorige_werte;
};

// Quick mode asks for prices only: a source without a new one is a problem and stores nothing.
bool hat_neuen_preis(const std::map<qint64, Zeile>& felder, const std::vector<Feldergebnis>& ergebnisse) {
  for (const Feldergebnis& eintrag : ergebnisse)
    if (const auto it = felder.find(eintrag.feld_id); it != felder.end())
      if (ist_preisfeld(it->second) && eintrag.status == runner::OK && eintrag.zahl) return true;
  return false;
}

// Stores one source's judged result; the tally is the caller's.
struct Urteil {
  QString preisstatus;
  QStringList hinweise;
  bool geaendert = false;
  QString neues_bild;
};

Urteil urteilen_und_speichern(Datenbank& db, Laufbuch& buch, qint64 artikel_id, const Quelle& quelle,
                              const std::map<qint64, Zeile>& felder, const std::vector<Feldergebnis>& ergebnisse,
                              const std::optional<Zusatzeintrag>& zusatz) {
  Urteil urteil;
  const double schwelle = pruefschwelle(db);
  Bezuege bezuege(db, artikel_id, quelle, zusatz);
  std::vector<Feldausgang> ausgaenge;
  std::vector<std::pair<QString, QString>> werte;
  QString bild;

  for (const Feldergebnis& eintrag : ergebnisse) {
    const auto it = felder.find(eintrag.feld_id);
    if (it == felder.end()) continue;
    const Zeile& feld = it->second;
    const QString name = feld.text(u"name"_s);
    Feldausgang ausgang{eintrag, ist_preisfeld(feld)};

    const std::optional<double> letzte = Datenbank::_wert(feld, u"letzte_zahl"_s).zahl();
    if (ausgang.preisfeld && eintrag.status == runner::OK && eintrag.zahl)
      if (const std::optional<double> abweichung = sprung(*eintrag.zahl, letzte, schwelle))
        if (!bestaetigt(*eintrag.zahl, bezuege.fuer(feld))) {
          ausgang.ergebnis.status = PRUEFEN;
          urteil.hinweise << sprunghinweis(name, *letzte, *eintrag.zahl, *abweichung);
        }

    // Only a value that was finally taken over makes its fallback the main way; a refused
    // value may come from a base or promotion price the fallback happened to hit.
    if (ausgang.ergebnis.status == runner::OK && !texte::ist_leer(eintrag.ausweichweg)) {
      db.selektor_heilen(eintrag.feld_id, eintrag.ausweichweg);
      ++buch.ausweichwege;
    }

    if (db.feldwert_speichern(eintrag.feld_id, eintrag.wert, eintrag.zahl, ausgang.ergebnis.status))
      urteil.geaendert = true;
    werte.emplace_back(name, eintrag.wert);
    if (db::ist_produktbild_feld(Feld::aus_zeile(feld)) && bild.isEmpty()) bild = eintrag.wert;
    ausgaenge.push_back(std::move(ausgang));
  }

  const Preisstand stand = preisstand(ausgaenge);
  urteil.preisstatus = stand.status;

  if (zusatz && !texte::ist_leer(zusatz->staffelpreis) && !texte::ist_leer(zusatz->staffelmenge)) {
    if (db.staffelwerte_automatisch_speichern(artikel_id, zusatz->staffelpreis, zusatz->staffelmenge))
      urteil.geaendert = true;
    werte.emplace_back(u"Staffelpreis"_s, zusatz->staffelpreis);
    werte.emplace_back(u"Staffelmenge"_s, zusatz->staffelmenge);
  }

  // Committed with the source's other writes: a result the store refuses takes it back too.
  if (const std::optional<QString> adresse = bild_uebernehmen(db, artikel_id, quelle, bild)) urteil.neues_bild = *adresse;

  const price_parse::Aktionsbefund befund = aktion(stand.preis, zusatz);
  db.ergebnis_speichern(artikel_id, stand.preis, stand.waehrung, stand.rohtext, stand.status, werte,
                        urteil.geaendert, befund.aktion, befund.streichpreis, befund.hinweis, befund.staffel);
  return urteil;
}

}  // namespace

int pruefschwelle_prozent(Datenbank& db) {
  const auto& eintrag = einstellungstabelle::pruefschwelle;
  const int wert = db.einstellung(eintrag);
  // 0 stays 0: it has always switched the run's check off.
  return wert >= 0 && wert <= eintrag.maximum ? wert : eintrag.standard;
}

double pruefschwelle(Datenbank& db) {
  if (!db.einstellung(einstellungstabelle::pruefung_aktiv)) return 0.0;
  return pruefschwelle_prozent(db);
}

std::optional<double> sprung(double neu, std::optional<double> letzte, double schwelle) {
  if (!(schwelle > 0) || !letzte || *letzte == 0) return std::nullopt;
  const double abweichung = std::abs(neu - *letzte) / std::abs(*letzte) * 100.0;
  if (abweichung > schwelle + RUNDUNG) return abweichung;
  return std::nullopt;
}

bool bestaetigt(double neu, const std::vector<double>& bezuege) {
  for (double bezug : bezuege)
    if (bezug > 0 && std::abs(neu - bezug) / bezug <= BESTAETIGT_BIS + RUNDUNG) return true;
  return false;
}

QString sprunghinweis(const QString& name, double letzte, double neu, double abweichung) {
  return name + u": "_s + price_parse::format_de(letzte) + u" → "_s + price_parse::format_de(neu) + u" ("_s +
         zahltext::fest(zahltext::runden_ganz(abweichung), 0) + u" %)"_s;
}

Preisstand preisstand(const std::vector<Feldausgang>& ausgaenge) {
  Preisstand stand;
  for (const Feldausgang& ausgang : ausgaenge) {
    if (!ausgang.preisfeld) continue;
    const Feldergebnis& eintrag = ausgang.ergebnis;
    if (eintrag.zahl && eintrag.status == runner::OK) {
      if (!stand.preis) {
        stand.preis = eintrag.zahl;
        stand.waehrung = eintrag.waehrung.value_or(QString());
        stand.rohtext = eintrag.wert;
        stand.status = runner::OK;
      }
    } else if (eintrag.zahl && eintrag.status == PRUEFEN) {
      if (stand.status != runner::OK) stand.status = PRUEFEN;
    } else if (stand.status.isEmpty()) {
      stand.status = eintrag.status;
    }
  }
  if (stand.status.isEmpty()) {
    stand.status = runner::OK;
    for (const Feldausgang& ausgang : ausgaenge)
      if (ausgang.ergebnis.status != runner::OK) {
        stand.status = ausgang.ergebnis.status;
        break;
      }
  }
  return stand;
}

price_parse::Aktionsbefund aktion(std::optional<double> preis, const std::optional<Zusatzeintrag>& zusatz) {
  if (!zusatz) return {};
  return price_parse::aktion_erkennen(preis, zusatz->streichpreis, zusatz->aktion_text, !zusatz->staffel.isEmpty());
}

std::optional<QString> bildadresse(const QString& text) {
  const QString bild = texte::trimmen(text);
  if (bild.isEmpty() || texte::laenge(bild) > BILDADRESSE_MAX) return std::nullopt;
  if (!bild.startsWith(u"http://"_s, Qt::CaseInsensitive) && !bild.startsWith(u"https://"_s, Qt::CaseInsensitive))
    return std::nullopt;
  const QUrl url(bild);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  return bild;
}

std::optional<QString> bild_uebernehmen(Datenbank& db, qint64 artikel_id, const Quelle& quelle,
                                       const QString& gelesen) {
  const std::optional<QString> adresse = bildadresse(gelesen);
  if (!adresse || Datenbank::_wert(quelle, u"bild_url"_s).text() == *adresse) return std::nullopt;
  db.bildadresse_setzen(artikel_id, *adresse);
  return adresse;
}

std::optional<QString> bild_uebernehmen(Datenbank& db, qint64 artikel_id, const QString& gelesen) {
  if (!bildadresse(gelesen)) return std::nullopt;
  const std::optional<Quelle> quelle = db.artikel(artikel_id);
  return quelle ? bild_uebernehmen(db, artikel_id, *quelle, gelesen) : std::nullopt;
}

Uebernahme uebernehmen(Datenbank& db, Laufbuch& buch, qint64 artikel_id, const std::vector<Feldergebnis>& ergebnisse,
                       const std::optional<Zusatzeintrag>& zusatz, const std::optional<Preisbeleg>& beleg) {
  Uebernahme uebernahme;
  // Runs inside the run's emission: a store failure must not escape into the run. The source's
  // uncommitted writes are rolled back and it counts as a problem, unless the disk is full:
  // then every further source would fail the same way, so the run stops with what it has.
  try {
    const std::optional<Quelle> quelle = db.artikel(artikel_id);
    // A source deleted while the run went on gets no history row and no evidence.
    if (!quelle) return uebernahme;

    std::map<qint64, Zeile> felder;
    for (const Zeile& zeile : db.felder(artikel_id)) felder.emplace(zeile.ganz(u"id"_s).value_or(0), zeile);
    if (buch.schnell && !hat_neuen_preis(felder, ergebnisse)) {
      ++buch.schnell_fehler;
      buch.problem_ids.insert(artikel_id);
      return uebernahme;
    }

    const Urteil urteil = urteilen_und_speichern(db, buch, artikel_id, *quelle, felder, ergebnisse, zusatz);
    uebernahme.gespeichert = true;
    uebernahme.neues_bild = urteil.neues_bild;

    // Counted once stored: a result the store refused is rolled back and counts as a problem.
    if (!urteil.hinweise.isEmpty()) {
      buch.pruefliste.emplace_back(artikel_id, urteil.hinweise.join(u"; "_s));
      buch.auffaellig_ids.insert(artikel_id);
    }
    if (urteil.preisstatus == runner::OK)
      buch.erfolgreich_ids.insert(artikel_id);
    else if (urteil.preisstatus != PRUEFEN)
      buch.problem_ids.insert(artikel_id);
    if (urteil.geaendert) buch.geaendert_ids.insert(artikel_id);

    if (beleg) {
      // Evidence is a by-product: the result above is stored whatever happens here.
      try {
        db.preisbeleg_speichern(artikel_id, *beleg, db.einstellung(einstellungstabelle::preisbeleg_max),
                                db.einstellung(einstellungstabelle::preisbeleg_speicher_mb));
      } catch (const std::exception&) {
        db.con.rollback();
      }
    }

    db.verlauf_kuerzen(artikel_id, db.einstellung(einstellungstabelle::verlauf_max));
  } catch (const DbFehler& fehler) {
    if (db.con.offen()) db.con.rollback();
    uebernahme.datentraeger_voll = fehler.voll();
    if (!uebernahme.datentraeger_voll) buch.problem_ids.insert(artikel_id);
  } catch (const std::exception&) {
    if (db.con.offen()) db.con.rollback();
    buch.problem_ids.insert(artikel_id);
  }
  if (uebernahme.datentraeger_voll) buch.datentraeger_voll = true;
  return uebernahme;
}

}  // namespace ergebnisuebernahme
